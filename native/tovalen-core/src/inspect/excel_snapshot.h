// Excel workbooks as one unit per sheet listed in xl/workbook.xml, each the list of the
// sheet's non-empty cells as lines "ref=value" with " [公式:formula]" where there is one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "inspect/snapshot_builder.h"

namespace tovalen {

// Units sheet:k labelled "工作表 {name}" for the k-th sheet element, read from the part its
// relationship names (workbook_parts.h); only the parts read are inflated. A sheet whose part is missing gives an empty unit
// with the note "未找到工作表 XML：{part}" (the target or id as written when no part is
// named). Summary {"sheets"}. Errors: the package reader's (missing_ooxml_part for the
// workbook; bad_encoding for a workbook, relationship, shared-string or sheet part that is not
// UTF-8), bad_xml and bad_xml_attribute; snapshot_too_large when the shared strings, sheet
// names, lines and units pass the snapshot's budget.
Result<BuiltUnits> build_excel_snapshot(const BuildInput& input);

// The lines of one sheet part joined with "\n": values exactly as stored (sheet_cells.h),
// shared strings looked up in `shared_strings` and shown trimmed (an index out of range shows
// as the stored number). With
// `budget`, each line is charged to it before it is added; the walk stops with the budget's
// error once it is spent.
Result<std::string> sheet_cell_lines(std::string_view sheet_xml, const std::vector<std::string_view>& shared_strings,
                                     MemoryBudget* budget = nullptr);

}  // namespace tovalen

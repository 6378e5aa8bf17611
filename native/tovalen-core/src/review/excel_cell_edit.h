// One accepted issue written into the one worksheet cell it names. Only the span the issue
// covers changes: the rest of the cell's value stays, and the cell becomes an inline-string
// cell (its other attributes, such as the style, stay as written).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/result.h"
#include "package/office_package.h"
#include "review/review_records.h"

namespace tovalen {

// An issue placed inside one cell: the byte span within the cell's value as the sheet's unit
// text shows it ("{cell}={value}" lines).
struct CellSpanEdit {
  std::string cell;
  std::size_t start = 0;
  std::size_t end = 0;
  std::string original;
  std::string suggestion;
};

// Places the issue's span of `unit_text` inside its cell's value. Refuses (ai_location_invalid)
// an issue without a cell, and a span whose line does not begin with "{cell}=" or that reaches
// into that prefix.
Result<CellSpanEdit> cell_span_in_unit(const Issue& issue, std::string_view unit_text);

// A cell position: column 1 is A, 27 is AA; rows count from 1.
struct CellPoint {
  std::uint64_t column = 0;
  std::uint64_t row = 0;
};

// A rectangle of cells, from the smallest column and row to the largest.
struct CellArea {
  CellPoint first;
  CellPoint last;
  bool contains(const CellPoint& p) const {
    return first.column <= p.column && p.column <= last.column && first.row <= p.row && p.row <= last.row;
  }
};

// Edits cells of one workbook. Edits of one cell must come later span first, as review.apply
// sorts them, so that each edit leaves the offsets of the ones still to come in place.
class ExcelCellEditor {
 public:
  // `shared_strings_part`: the entry of the workbook's shared-string table (workbook_parts.h),
  // none without one.
  ExcelCellEditor(const Package& package, std::optional<std::string> shared_strings_part)
      : package_(package), shared_strings_part_(std::move(shared_strings_part)) {}

  // `sheet_xml` (the current text of `part`) with the edit applied. Refuses: ambiguous_cell
  // (two cell elements carry the reference), stale_issue (no such cell, or its value no longer
  // holds `original` at the span), formula_edit_requires_manual_confirmation (the cell holds
  // "<f" or ":f", or lies in the area an array formula or a data table fills); bad_xml and
  // bad_xml_attribute when the part cannot be read.
  Result<std::string> apply(const std::string& part, std::string_view sheet_xml, const CellSpanEdit& edit);

 private:
  Status load_shared_strings();
  // The filled areas of `part`, read once: edits never touch a formula.
  Result<const std::vector<CellArea>*> computed_areas_of(const std::string& part, std::string_view sheet_xml);

  const Package& package_;
  std::optional<std::string> shared_strings_part_;
  std::optional<std::vector<std::string>> shared_;  // untrimmed, one entry per si element
  // White space a shared string's shown value leaves out in front, per (part, cell), kept from
  // the cell's first edit: once rewritten, the cell holds that white space inline.
  std::map<std::pair<std::string, std::string>, std::size_t> leads_;
  std::map<std::string, std::vector<CellArea>> computed_;
};

}  // namespace tovalen

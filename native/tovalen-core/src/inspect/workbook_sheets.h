// The sheets of an Excel workbook and the part that holds each one. A sheet element names its
// part through its relationship id (r:id) in xl/_rels/workbook.xml.rels, so a workbook whose
// sheets were reordered or renamed still reads each sheet from its own part. The snapshot and
// review.apply both take the parts from here, so an issue edits the sheet that was shown.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"
#include "package/office_package.h"

namespace tovalen {

struct WorkbookSheet {
  std::string name;  // the name attribute, or "Sheet {position}" without one
  // The part holding the sheet; none when the workbook names no part inside the package for it
  // (no relationship for its id, an external target, a target above the package root).
  std::optional<std::string> part;
  // What the workbook points at, for messages: the part, else the target or the id as written.
  std::string reference;
};

// The sheet elements of xl/workbook.xml in order. Without xl/_rels/workbook.xml.rels the k-th
// sheet reads xl/worksheets/sheet{k}.xml. Errors: the package reader's (missing_ooxml_part for
// the workbook, bad_encoding), bad_xml and bad_xml_attribute.
Result<std::vector<WorkbookSheet>> read_workbook_sheets(const Package& package);

// The part a workbook relationship's target names: relative to the folder "xl/", or to the
// package root when it starts with "/"; "." and ".." segments resolved. None when it climbs
// above the package root.
std::optional<std::string> workbook_target_part(std::string_view target);

}  // namespace tovalen

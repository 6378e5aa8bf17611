// The parts of an Excel workbook, found as the package's relationships name them: the package's
// own relationships (_rels/.rels) lead to the workbook, the workbook's (in the _rels folder
// beside it) to each sheet by its r:id and to the shared-string table. Targets follow the
// package rules: relative to the folder of the part that names them, or absolute from the
// package root; part names compare ignoring ASCII case. The snapshot and review.apply both take
// the parts from here, so an issue edits the sheet that was shown.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"
#include "package/package_parts.h"

namespace tovalen {

struct WorkbookSheet {
  std::string name;  // the name attribute, or "Sheet {position}" without one
  // The part holding the sheet: the entry's stored name when the package holds it, else the
  // name the workbook points at; none when the workbook names no part inside the package (no
  // relationship for its id, an external target, a target above the package root).
  std::optional<std::string> part;
  // What the workbook points at, for messages: the part, else the target or the id as written.
  std::string reference;
};

struct WorkbookParts {
  std::string workbook;  // the entry holding the workbook
  std::vector<WorkbookSheet> sheets;
  // The entry holding the shared-string table; none when the package holds none.
  std::optional<std::string> shared_strings;
};

// Without _rels/.rels naming a workbook that the package holds, the workbook is
// xl/workbook.xml; without workbook relationships the k-th sheet reads
// xl/worksheets/sheet{k}.xml (so does a sheet element without a relationship id) and the
// shared strings xl/sharedStrings.xml (also when the relationships name no table). Errors: missing_ooxml_part for the workbook, bad_encoding,
// bad_xml and bad_xml_attribute of the parts read, and the errors of inflating them.
Result<WorkbookParts> read_workbook_parts(PackageParts& package);

// The part a relationship of `source_part` names by `target`: relative to the folder of the
// source part (the package root for the package's own relationships, source ""), or to the
// package root when it starts with "/"; "." and ".." segments resolved. None when it climbs
// above the package root.
std::optional<std::string> relationship_target_part(std::string_view source_part, std::string_view target);

}  // namespace tovalen

// The cells of a worksheet part as the Excel snapshot reads them, for the snapshot's lines and
// for review.apply, which must see a cell's value exactly as the snapshot showed it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace tovalen {

// One cell element, at its end tag.
struct SheetCell {
  std::optional<std::string> ref;  // the r attribute, decoded
  std::string type;                // the t attribute, decoded; "" when absent
  std::string value;               // the character data of its v elements
  std::string formula;             // ... of its f elements
  std::string inline_text;         // ... of its t elements, those of a phonetic guide (rPh) left out
};

// Calls `on_cell` for every cell element ("c" by local name) that has an end tag, in document
// order; a cell written as an empty-element tag holds nothing and is not reported. Character
// data is read as character_data.h says, wherever it stands (a reference that cannot be
// decoded fails the walk, also outside a cell), and one branch of alternate content is read.
// The r and t attributes are read in one pass over the tag. Errors: bad_xml, bad_xml_attribute,
// and the first error `on_cell` returns.
Status for_each_sheet_cell(std::string_view sheet_xml, const std::function<Status(const SheetCell&)>& on_cell);

}  // namespace tovalen

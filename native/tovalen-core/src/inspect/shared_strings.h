// The shared-string table of a workbook: the texts that cells of type "s" name by index.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "lib/memory_budget.h"
#include "lib/result.h"

namespace tovalen {

// One entry per outermost si element in document order, empty ones included (also an si written
// as an empty-element tag), so that an index counts every element before it. An entry is the
// character data (character_data.h) of the t elements inside its si, joined and untrimmed;
// the t elements of a phonetic guide (rPh, the reading of Japanese text) are no part of the
// value. One branch of alternate content is read. With `budget`, each entry is charged to it.
// Errors: bad_xml, and the budget's error once it is spent.
Result<std::vector<std::string>> read_shared_strings(std::string_view xml, MemoryBudget* budget = nullptr);

// The same table without a copy of what `xml` already holds as it stands: each entry a view into
// `xml` when its character data is one run of plain text there (no reference, no carriage
// return), else into `decoded`. For a reader that is done with the table before `xml` goes: the
// snapshot, whose lines copy the texts anyway (a table of 64 MB of texts was held beside the
// 64 MB of its part). Same entries, errors and charges as read_shared_strings.
struct SharedStringViews {
  std::vector<std::string_view> texts;
  std::deque<std::string> decoded;  // a deque: its strings stay where they are as it grows
};
Result<SharedStringViews> read_shared_string_views(std::string_view xml, MemoryBudget* budget = nullptr);

}  // namespace tovalen

// The shared-string table of a workbook: the texts that cells of type "s" name by index.
#pragma once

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

}  // namespace tovalen

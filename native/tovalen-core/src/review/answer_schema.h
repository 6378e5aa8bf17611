// What the review sends with every batch: the JSON Schema the service's answer must follow,
// and the units as compact JSON.
#pragma once

#include <string>
#include <vector>

#include "inspect/shadow_doc.h"
#include "lib/json_text.h"
#include "lib/result.h"

namespace tovalen {

// {"issues": [issue...]} with every issue field typed and required except "cell"; a new value
// on each call. Written compactly it is 780 bytes.
json review_answer_schema();

// The units as one compact JSON array, each unit's keys in declaration order ("id", "kind",
// "label", "text", "textSha256", then "note" when present), strings minimally escaped and
// non-ASCII written as UTF-8. bad_json when a text is not valid UTF-8.
Result<std::string> units_to_json(const std::vector<Unit>& units);

// One unit written the same way: the text that units_to_json puts between the brackets.
Result<std::string> unit_to_json(const Unit& unit);

}  // namespace tovalen

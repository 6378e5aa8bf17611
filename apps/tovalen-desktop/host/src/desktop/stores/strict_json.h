// The strict reading that both store files need: exactly one JSON object, UTF-8, white space
// only around it (no byte-order mark), nesting bounded, and the keys that occur more than once
// at its top level reported (the value kept is the last one).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json_text.h"

namespace tovalen::desktop {

struct StrictObject {
  json object;
  std::vector<std::string> repeated_keys;  // top-level keys met more than once, in order met
};

// None unless `text` is valid UTF-8 holding one JSON object, preceded and followed only by
// space, tab, line feed or carriage return, whose arrays and objects nest at most `max_depth`
// levels (the object itself counting as one), and whose numbers fit a double.
std::optional<StrictObject> read_strict_object(std::string_view text, int max_depth);

}  // namespace tovalen::desktop

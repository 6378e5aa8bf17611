// The JSON reader's error texts that the page sees inside "invalid args" rejections, in one
// wording: "invalid type: integer `5`, expected a string", "missing field `provider`".
#pragma once

#include <string>
#include <string_view>

#include "lib/json_text.h"

namespace tovalen::desktop {

// "invalid type: {what was found}, expected {expected}"; a negative integer where an unsigned
// one is expected is "invalid value: integer `-1`, expected u64".
std::string json_type_error(const json& found, std::string_view expected);

// "missing field `{name}`".
std::string json_missing_field(std::string_view name);

}  // namespace tovalen::desktop

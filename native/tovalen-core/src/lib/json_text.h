// Reading and writing JSON text. Objects built as `json` keep their keys in ascending byte
// order; records written in field order use `ordered_json`.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/result.h"

namespace tovalen {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

// One JSON text; a failure is bad_json with the reader's own description.
Result<json> parse_json(std::string_view text);

// Two-space indent, one member per line, UTF-8 written as is. None when a string holds
// invalid UTF-8 (the writer refuses it).
std::optional<std::string> to_pretty_json(const json& value);
std::optional<std::string> to_pretty_json(const ordered_json& value);

// One line without blanks, as the console shows a value inline.
std::string to_compact_json(const json& value);

}  // namespace tovalen

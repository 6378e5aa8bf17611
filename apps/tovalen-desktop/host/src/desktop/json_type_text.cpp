/*
 * Builds the error texts the JSON reader reports. found_text describes the value found, quoting
 * scalars in backticks and strings as JSON, and json_type_error wraps it with the expected type;
 * json_missing_field names an absent key.
 */
#include "desktop/json_type_text.h"

namespace tovalen::desktop {
namespace {

std::string found_text(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case json::value_t::string:
      // Dumped unindented with non-ASCII kept, and invalid UTF-8 replaced instead of throwing, so
      // a bad string still yields a message.
      return "string " + value.dump(-1, ' ', false, json::error_handler_t::replace);
    case json::value_t::array:
      return "sequence";
    case json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

}  // namespace

std::string json_type_error(const json& found, std::string_view expected) {
  // is_number_integer also holds for unsigned values, so those are excluded; -1 against "u64"
  // gives "invalid value: integer `-1`, expected u64".
  const bool negative_for_unsigned =
      found.is_number_integer() && !found.is_number_unsigned() && found.get<std::int64_t>() < 0 && expected == "u64";
  return std::string(negative_for_unsigned ? "invalid value: " : "invalid type: ") + found_text(found) + ", expected " +
         std::string(expected);
}

std::string json_missing_field(std::string_view name) { return "missing field `" + std::string(name) + "`"; }

}  // namespace tovalen::desktop

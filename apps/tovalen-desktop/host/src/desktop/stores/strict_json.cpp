#include "desktop/stores/strict_json.h"

#include <set>

#include "lib/utf8.h"

namespace tovalen::desktop {

std::optional<StrictObject> read_strict_object(std::string_view text, int max_depth) {
  // The library skips a byte-order mark by itself: anything before the object but white space
  // is refused here first.
  const std::size_t first = text.find_first_not_of(" \t\n\r");
  if (first == std::string_view::npos || text[first] != '{' || !utf8::is_valid(text)) return std::nullopt;

  StrictObject result;
  bool too_deep = false;
  std::set<std::string> top_keys;
  const json::parser_callback_t watch = [&](int depth, json::parse_event_t event, json& value) {
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start:
        // `depth` counts the containers already open around this one.
        if (depth + 1 > max_depth) too_deep = true;
        break;
      case json::parse_event_t::key:
        if (depth == 1 && !top_keys.insert(value.get<std::string>()).second) {
          result.repeated_keys.push_back(value.get<std::string>());
        }
        break;
      default:
        break;
    }
    return !too_deep;
  };
  try {
    result.object = json::parse(text.begin(), text.end(), watch, /*allow_exceptions=*/true);
  } catch (const json::exception&) {  // syntax, trailing content, a number that overflows
    return std::nullopt;
  }
  if (too_deep || !result.object.is_object()) return std::nullopt;
  return result;
}

}  // namespace tovalen::desktop

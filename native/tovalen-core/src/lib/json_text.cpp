#include "lib/json_text.h"

namespace tovalen {

Result<json> parse_json(std::string_view text) {
  try {
    return json::parse(text.begin(), text.end());
  } catch (const json::exception& e) {
    return json_error(e);
  }
}

namespace {
template <class J>
std::optional<std::string> pretty(const J& value) {
  try {
    return value.dump(2, ' ', false, J::error_handler_t::strict);
  } catch (const typename J::exception&) {
    return std::nullopt;
  }
}
}  // namespace

std::optional<std::string> to_pretty_json(const json& value) { return pretty(value); }
std::optional<std::string> to_pretty_json(const ordered_json& value) { return pretty(value); }

std::string to_compact_json(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace tovalen

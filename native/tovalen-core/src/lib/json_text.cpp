/*
 * Thin wrappers over nlohmann's reader and writer: a parse failure becomes bad_json, and pretty
 * output goes through the faster writer.
 */
#include "lib/json_text.h"

#include "lib/pretty_json_writer.h"

namespace tovalen {

Result<json> parse_json(std::string_view text) {
  try {
    return json::parse(text.begin(), text.end());
  } catch (const json::exception& e) {
    return json_error(e);
  }
}

std::optional<std::string> to_pretty_json(const json& value) { return write_pretty_json(value); }
std::optional<std::string> to_pretty_json(const ordered_json& value) { return write_pretty_json(value); }

std::string to_compact_json(const json& value) {
  // Indent -1 writes one line, and invalid UTF-8 is replaced instead of throwing.
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace tovalen

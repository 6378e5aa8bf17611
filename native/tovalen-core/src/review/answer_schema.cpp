/*
 * Builds the JSON Schema for the AI's answer, and writes units as compact JSON, first one at a
 * time and then joined into an array.
 */
#include "review/answer_schema.h"

namespace tovalen {
namespace {

json typed(std::string_view type) { return json{{"type", type}}; }

}  // namespace

json review_answer_schema() {
  json properties = {
      {"issueType", typed("string")},
      {"severity", {{"type", "string"}, {"enum", {"info", "low", "medium", "high", "critical"}}}},
      {"unitId", typed("string")},
      {"startUtf8", {{"type", "integer"}, {"minimum", 0}}},
      {"endUtf8", {{"type", "integer"}, {"minimum", 0}}},
      {"original", {{"type", "string"}, {"minLength", 1}}},
      {"suggestion", typed("string")},
      {"reason", {{"type", "string"}, {"minLength", 1}}},
      {"confidence", {{"type", "number"}, {"minimum", 0}, {"maximum", 1}}},
      {"requiresConfirmation", typed("boolean")},
      {"cell", {{"type", {"string", "null"}}}},
  };
  // Each issue allows no extra keys and requires every property except "cell", which may be a
  // string or null.
  json issue = {
      {"type", "object"},
      {"additionalProperties", false},
      {"properties", std::move(properties)},
      {"required",
       {"issueType", "severity", "unitId", "startUtf8", "endUtf8", "original", "suggestion", "reason", "confidence",
        "requiresConfirmation"}},
  };
  // The json type sorts keys, so the dumped schema lists them alphabetically, as the fixed test
  // text shows.
  return json{
      {"type", "object"},
      {"additionalProperties", false},
      {"properties", {{"issues", {{"type", "array"}, {"items", std::move(issue)}}}}},
      {"required", {"issues"}},
  };
}

Result<std::string> unit_to_json(const Unit& unit) {
  try {
    // Indent -1 writes one line, and false keeps non-ASCII as UTF-8 bytes. The strict handler
    // makes invalid UTF-8 throw, and that exception becomes the returned error.
    return serialize_unit(unit).dump(-1, ' ', false, ordered_json::error_handler_t::strict);
  } catch (const ordered_json::exception& e) {
    return json_error(e);
  }
}

Result<std::string> units_to_json(const std::vector<Unit>& units) {
  std::string out = "[";
  for (std::size_t i = 0; i < units.size(); ++i) {
    Result<std::string> one = unit_to_json(units[i]);
    // The first unit that fails ends the batch with its error; no partial array is returned.
    if (!one) return std::move(one).error();
    if (i > 0) out.push_back(',');
    out += *one;
  }
  out.push_back(']');
  return out;
}

}  // namespace tovalen

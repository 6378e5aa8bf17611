/*
 * Turns a JSON body naming a preview into a JSON answer with the counts of pictures and fonts that
 * PreviewBudgets refused it.
 */
#include "preview_call.h"

#include <nlohmann/json.hpp>
#include <string>

namespace tovalen::webview {

CallAnswer left_out_answer(const PreviewBudgets& previews, std::string_view body) {
  const nlohmann::json arguments = nlohmann::json::parse(body, nullptr, false);
  // Malformed JSON parses without throwing to a discarded value that is no object, so it gets the
  // same rejection as a missing or non-string field.
  if (!arguments.is_object() || !arguments.contains("preview") || !arguments["preview"].is_string()) {
    return CallAnswer{CallAnswer::Reject, "missing field `preview` for command " + std::string(kLeftOutCommand), {}};
  }
  const std::string preview = arguments["preview"].get<std::string>();
  const nlohmann::json answer = {{"pictures", previews.pictures_refused(preview)}, {"fonts", previews.fonts_refused(preview)}};
  return CallAnswer{CallAnswer::Json, answer.dump(), {}};
}

}  // namespace tovalen::webview

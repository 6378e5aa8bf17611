#include "preview_call.h"

#include <nlohmann/json.hpp>
#include <string>

namespace tovalen::webview {

CallAnswer pictures_refused_answer(const PreviewBudgets& previews, std::string_view body) {
  const nlohmann::json arguments = nlohmann::json::parse(body, nullptr, false);
  if (!arguments.is_object() || !arguments.contains("preview") || !arguments["preview"].is_string()) {
    return CallAnswer{CallAnswer::Reject, "missing field `preview` for command " + std::string(kPicturesRefusedCommand), {}};
  }
  const std::string preview = arguments["preview"].get<std::string>();
  return CallAnswer{CallAnswer::Json, std::to_string(previews.pictures_refused(preview)), {}};
}

}  // namespace tovalen::webview

/*
 * Serialises a DragDropEvent to JSON and wraps it in a script that dispatches the
 * tovalen:drag-drop CustomEvent on window.
 */
#include "drag_drop_event.h"

#include <nlohmann/json.hpp>

namespace tovalen::webview {

std::string drag_drop_event_script(const DragDropEvent& event) {
  nlohmann::ordered_json detail;
  switch (event.kind) {
    case DragDropKind::Enter:
      detail["type"] = "enter";
      break;
    case DragDropKind::Over:
      detail["type"] = "over";
      break;
    case DragDropKind::Drop:
      detail["type"] = "drop";
      break;
    case DragDropKind::Leave:
      detail["type"] = "leave";
      break;
  }
  if (event.kind == DragDropKind::Enter || event.kind == DragDropKind::Drop) detail["paths"] = event.paths;
  if (event.kind != DragDropKind::Leave) detail["position"] = {{"x", event.x}, {"y", event.y}};
  // ordered_json keeps type, paths and position in insertion order. Indent -1 gives compact
  // output, ensure_ascii false keeps UTF-8, and the replace handler writes U+FFFD for bad bytes
  // instead of throwing.
  return "window.dispatchEvent(new CustomEvent(\"tovalen:drag-drop\",{detail:" +
         detail.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "}));";
}

}  // namespace tovalen::webview

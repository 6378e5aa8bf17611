// The page-side form of a native file drag: one DOM event "tovalen:drag-drop" on window whose
// detail is {type: "enter", paths, position} | {type: "over", position} |
// {type: "drop", paths, position} | {type: "leave"}.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovalen::webview {

enum class DragDropKind { Enter, Over, Drop, Leave };

struct DragDropEvent {
  DragDropKind kind = DragDropKind::Leave;
  std::vector<std::string> paths;  // enter and drop
  double x = 0;                    // enter, over and drop: logical pixels in the view
  double y = 0;
};

// The script that dispatches the event in the page (paths that are not UTF-8 have their bad
// bytes replaced).
std::string drag_drop_event_script(const DragDropEvent& event);

}  // namespace tovalen::webview

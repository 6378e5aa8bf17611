/*
 * Checks the exact script text for each drag kind, including a non-ASCII path, an escaped quote
 * and an invalid byte.
 */
#include "drag_drop_event.h"

#include <gtest/gtest.h>

namespace tovalen::webview {
namespace {

TEST(DragDropEvent, EachKindIsOneDomEventWithItsDetail) {
  const std::string prefix = "window.dispatchEvent(new CustomEvent(\"tovalen:drag-drop\",{detail:";
  // Over drops its paths and Leave drops its position. Coordinates print with a decimal point
  // because they are doubles, and the 0xFF byte becomes EF BF BD, the UTF-8 form of U+FFFD.
  const std::pair<DragDropEvent, std::string> cases[] = {
      {{DragDropKind::Enter, {"/a b/合同.docx"}, 10, 20.5},
       R"({"type":"enter","paths":["/a b/合同.docx"],"position":{"x":10.0,"y":20.5}})"},
      {{DragDropKind::Over, {"ignored"}, 1, 2}, R"({"type":"over","position":{"x":1.0,"y":2.0}})"},
      {{DragDropKind::Drop, {"/1", "/2", "/3\"q"}, 0, 0},
       R"({"type":"drop","paths":["/1","/2","/3\"q"],"position":{"x":0.0,"y":0.0}})"},
      {{DragDropKind::Leave, {}, 5, 5}, R"({"type":"leave"})"},
      {{DragDropKind::Drop, {"/bad\xFF"}, 0, 0}, "{\"type\":\"drop\",\"paths\":[\"/bad\xEF\xBF\xBD\"],\"position\":{\"x\":0.0,\"y\":0.0}}"},
  };
  for (const auto& [event, detail] : cases) {
    EXPECT_EQ(drag_drop_event_script(event), prefix + detail + "}));");
  }
}

}  // namespace
}  // namespace tovalen::webview

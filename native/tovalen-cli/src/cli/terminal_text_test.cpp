#include "cli/terminal_text.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/text_render.h"

namespace tovalen::cli {
namespace {

TEST(EscapeTerminalControls, ControlsAndBrokenBytesBecomeVisible) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain 中文 text", "plain 中文 text"},
      {"line\nand\ttab", "line\nand\ttab"},
      {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},      // OSC retitling the terminal
      {"\x1b[2J\x1b[8m..", "\\x1b[2J\\x1b[8m.."},      // clear, then hide what follows
      {"a\rb", "a\\x0db"},
      {std::string("nul\0!", 5), "nul\\x00!"},
      {"del\x7f", "del\\x7f"},
      {"\xc2\x9b" "31m", "\\x9b31m"},                  // C1 CSI as U+009B
      {"\xc2\x85", "\\x85"},                           // C1 NEL
      {"\xc2\xa0", "\xc2\xa0"},                        // U+00A0 is not a control
      {"\x9b" "2J", "\\x9b2J"},                        // a lone C1 byte, not UTF-8
      {"\xe4\xb8", "\\xe4\\xb8"},                      // cut-off sequence
      {"\xc0\xaf", "\\xc0\\xaf"},                      // overlong
  };
  for (const auto& c : cases) EXPECT_EQ(escape_terminal_controls(c.in), c.out) << c.in;
}

TEST(EscapeTerminalControls, RenderedResultsAndFailuresAreEscaped) {
  std::ostringstream out, err;
  render_text({{"ok", true},
               {"action_id", "document.inspect"},
               {"format", "text"},
               {"summary", json::object()},
               {"units", {{{"label", "文本块 1"}, {"text", "\x1b]0;owned\x07hi"}}}}},
              out, err);
  EXPECT_EQ(out.str(), "格式：text\n摘要：{}\n单元：1 个\n  文本块 1 \\x1b]0;owned\\x07hi\n");

  std::ostringstream fail_out, fail_err;
  render_text({{"ok", false},
               {"error",
                {{"class", "refused"},
                 {"code", "unsafe_archive_path"},
                 {"message", "不安全：\x1b[8m../x"},
                 {"details", {{"path", "\x1b[8m../x"}}}}}},
              fail_out, fail_err);
  EXPECT_EQ(fail_out.str(), "已拒绝（unsafe_archive_path）：不安全：\\x1b[8m../x\n");
  // The details are JSON, which escapes C0 controls itself; C1 controls it leaves raw.
  EXPECT_EQ(fail_err.str(), "详情：{\"path\":\"\\u001b[8m../x\"}\n");

  std::ostringstream json_out, json_err;
  render_text({{"ok", true}, {"action_id", "review.check"}, {"note", "\xc2\x9b" "2J"}}, json_out, json_err);
  EXPECT_NE(json_out.str().find("\"note\": \"\\x9b2J\""), std::string::npos) << json_out.str();
}

}  // namespace
}  // namespace tovalen::cli

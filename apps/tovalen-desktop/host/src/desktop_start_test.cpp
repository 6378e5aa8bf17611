// Desktop starts as real processes, on a machine without a display: every start that is not a
// console word is one, and it ends with 101 and the reason.
#include <gtest/gtest.h>

#include "interim_desktop_commands.h"
#include "lib/json_text.h"
#include "subprocess_test_util.h"
#include "testing/temp_dir.h"

namespace tovalen::host {
namespace {

using tovalen::testing::run_tovalen;

TEST(DesktopStart, WithoutADisplayEveryDesktopStartFailsWith101AndTheReason) {
  tovalen::testing::TempDir dir;
  const std::vector<std::vector<std::string>> starts{{}, {"notes.md"}, {"Inspect"}, {"-x"}, {"a b.docx", "inspect"}};
  for (const auto& args : starts) {
    const auto ran = run_tovalen(args, dir.path(), false, {"DISPLAY", "WAYLAND_DISPLAY"});
    EXPECT_EQ(ran.code, 101) << ::testing::PrintToString(args);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err.rfind("Tovalen 桌面壳启动失败：", 0), 0u) << ran.err;
    EXPECT_NE(ran.err.find("display"), std::string::npos) << ran.err;
  }
}

TEST(InterimDesktopCommands, AnswerTheStartupFileAndTheActionTableOnly) {
  PageCallAnswer answer;
  for (const std::string typed : {"../a b/合同.docx", "", "-x"}) {
    ASSERT_TRUE(answer_without_command_handler(typed, "initial_file", answer));
    EXPECT_EQ(answer.kind, PageCallAnswer::Json);
    EXPECT_EQ(parse_json(answer.data).value(), json(typed));
  }
  ASSERT_TRUE(answer_without_command_handler(std::nullopt, "initial_file", answer));
  EXPECT_EQ(answer.data, "null");

  ASSERT_TRUE(answer_without_command_handler(std::nullopt, "tovalen_actions", answer));
  const json actions = parse_json(answer.data).value().at("actions");
  ASSERT_EQ(actions.size(), 12u);
  EXPECT_EQ(actions.front().at("id"), "document.inspect");
  EXPECT_EQ(actions.back().at("id"), "review.export");
  EXPECT_EQ(answer.data.rfind("{\"actions\":[{\"description\":", 0), 0u) << answer.data;

  answer = {};
  for (std::string_view other : {"kv_get", "KV_GET", "initial_file ", "plugin:dialog|open"}) {
    EXPECT_FALSE(answer_without_command_handler(std::nullopt, other, answer)) << other;
  }
  EXPECT_EQ(answer.data, "");
}

}  // namespace
}  // namespace tovalen::host

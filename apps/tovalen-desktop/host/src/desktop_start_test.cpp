// Desktop starts as real processes, on a machine without a display: every start that is not a
// console word is one, and it ends with 101 and the reason.
#include <gtest/gtest.h>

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
    const auto ran = run_tovalen(args, dir.path(), false, {}, {"DISPLAY", "WAYLAND_DISPLAY"});
    EXPECT_EQ(ran.code, 101) << ::testing::PrintToString(args);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err.rfind("Tovalen 桌面壳启动失败：", 0), 0u) << ran.err;
    EXPECT_NE(ran.err.find("display"), std::string::npos) << ran.err;
  }
}

}  // namespace
}  // namespace tovalen::host

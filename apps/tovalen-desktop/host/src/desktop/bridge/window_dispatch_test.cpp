#include "desktop/bridge/window_dispatch.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "action/dispatch.h"
#include "desktop/bridge/answer_text.h"
#include "desktop/desktop_state.h"
#include "desktop/desktop_test_support.h"
#include "testing/temp_dir.h"

namespace tovalen::desktop {
namespace {

using testing::Answered;

class WindowDispatch : public ::testing::Test {
 protected:
  Answered inspect(const std::string& path) {
    return testing::call(*state_, "tovalen_call",
                         json{{"action", "document.inspect"}, {"params", json{{"path", path}}}});
  }

  tovalen::testing::TempDir home_;
  std::unique_ptr<DesktopState> state_ =
      desktop_setup(std::nullopt, DesktopFolders{home_.path() + "/config", home_.path() + "/keys"}, window_dispatcher());
};

TEST_F(WindowDispatch, ALargeSnapshotArrivesWholeAsTheEnvelopeDispatchAnswers) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "第 " + std::to_string(i) + " 段：中文与 ASCII \"quotes\" \\ 混排。\n\n";
  const std::string path = home_.write("long.txt", text);
  Answered got = inspect(path);
  ASSERT_EQ(got.kind, Answered::Kind::Json);
  EXPECT_GT(got.text.size(), kLargeAnswerBytes);
  const json answered = json::parse(got.text);
  EXPECT_EQ(answered, dispatch("document.inspect", json{{"path", path}}));
  EXPECT_EQ(answered["units"].size(), 3000u);
}

TEST_F(WindowDispatch, FilesAndSnapshotsPastTheWindowsCeilingAreRefusedAsTooLarge) {
  // A sparse file just past the preview limit: refused by its size, without being read.
  const std::string huge = home_.write("huge.txt", "");
  ASSERT_EQ(::truncate(huge.c_str(), static_cast<off_t>(PREVIEW_LIMIT + 1)), 0);
  const json refused = json::parse(inspect(huge).text);
  EXPECT_EQ(refused["ok"], false);
  EXPECT_EQ(refused["error"]["code"], "snapshot_too_large");
  EXPECT_EQ(refused["error"]["details"], (json{{"limitBytes", PREVIEW_LIMIT}, {"sourceBytes", PREVIEW_LIMIT + 1}}));

  const json small = json::parse(inspect(home_.write("small.txt", "一段\n")).text);
  EXPECT_EQ(small["ok"], true);
}

}  // namespace
}  // namespace tovalen::desktop

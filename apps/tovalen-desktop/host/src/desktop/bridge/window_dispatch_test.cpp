/*
 * Tests window_dispatcher both through the desktop state's tovalen_call and directly. It checks
 * that a large snapshot answer equals what the action core's dispatch returns, that files past the
 * preview limit are refused as snapshot_too_large, and that inspections take turns by file. The
 * fixture builds a DesktopState on a temporary home using the window dispatcher. The turn tests
 * call a TextDispatcher directly or start calls without waiting, and use a slow PDF whose reader
 * child process can be found by name to see it cancelled. Threads, promises and sleeps fix the
 * order in which the calls overlap.
 */
#include "desktop/bridge/window_dispatch.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "action/dispatch.h"
#include "desktop/bridge/answer_text.h"
#include "desktop/bridge/tovalen_call.h"
#include "desktop/desktop_state.h"
#include "desktop/desktop_test_support.h"
#include "testing/process_probe.h"
#include "testing/slow_pdf.h"
#include "testing/temp_dir.h"

namespace tovalen::desktop {
namespace {

using testing::Answered;

class WindowDispatch : public ::testing::Test {
 protected:
  // Sends one document.inspect through the state's tovalen_call command and returns the whole
  // answer as the page would receive it.
  Answered inspect(const std::string& path) {
    return testing::call(*state_, "tovalen_call",
                         json{{"action", "document.inspect"}, {"params", json{{"path", path}}}});
  }

  tovalen::testing::TempDir home_;
  // Declared after home_ because it uses home_'s folders, and members are initialised in
  // declaration order.
  std::unique_ptr<DesktopState> state_ =
      desktop_setup(std::nullopt, DesktopFolders{home_.path() + "/config", home_.path() + "/keys"}, window_dispatcher());
};

TEST_F(WindowDispatch, ALargeSnapshotArrivesWholeAsTheEnvelopeDispatchAnswers) {
  std::string text;
  // Each paragraph mixes Chinese text with quotes and backslashes, so the answer holds multi-byte
  // characters and escapes. 3000 paragraphs push it past kLargeAnswerBytes.
  for (int i = 0; i < 3000; ++i) text += "第 " + std::to_string(i) + " 段：中文与 ASCII \"quotes\" \\ 混排。\n\n";
  const std::string path = home_.write("long.txt", text);
  Answered got = inspect(path);
  ASSERT_EQ(got.kind, Answered::Kind::Json);
  // Confirms the answer took the large-answer path, so the comparison below checks text written in
  // pieces rather than a small answer.
  EXPECT_GT(got.text.size(), kLargeAnswerBytes);
  const json answered = json::parse(got.text);
  // The window's answer must equal, value for value, the envelope the action core's dispatch gives
  // for the same params.
  EXPECT_EQ(answered, dispatch("document.inspect", json{{"path", path}}));
  EXPECT_EQ(answered["units"].size(), 3000u);
}

TEST_F(WindowDispatch, FilesAndSnapshotsPastTheWindowsCeilingAreRefusedAsTooLarge) {
  // A sparse file just past the preview limit: refused by its size, without being read.
  const std::string huge = home_.write("huge.txt", "");
  // truncate grows the empty file to PREVIEW_LIMIT + 1 bytes without writing them, so the refusal
  // can only come from the size.
  ASSERT_EQ(::truncate(huge.c_str(), static_cast<off_t>(PREVIEW_LIMIT + 1)), 0);
  const json refused = json::parse(inspect(huge).text);
  EXPECT_EQ(refused["ok"], false);
  EXPECT_EQ(refused["error"]["code"], "snapshot_too_large");
  // limitBytes is the window's file limit, and sourceBytes is the file's size, one byte more.
  EXPECT_EQ(refused["error"]["details"], (json{{"limitBytes", PREVIEW_LIMIT}, {"sourceBytes", PREVIEW_LIMIT + 1}}));

  // A small file inspected right after shows that the refusal left the state able to inspect
  // again.
  const json small = json::parse(inspect(home_.write("small.txt", "一段\n")).text);
  EXPECT_EQ(small["ok"], true);
}

TEST(WindowDispatchTurns, InspectionsOfOneFileTakeTurnsAndOtherFilesAndActionsDoNotWait) {
  tovalen::testing::TempDir dir;
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "第 " + std::to_string(i) + " 段。\n\n";
  const std::string path = dir.write("long.txt", text);
  const json params{{"path", path}};
  // Asked for together: none gives up another.
  const TextDispatcher dispatch_in_window = window_dispatcher(std::chrono::minutes(10));

  // The first inspection stops inside its first piece of text until it is let go.
  std::promise<void> first_writing, let_go;
  // Shared so the writer callback on the first thread can wait on it while the main thread sets
  // let_go.
  std::shared_future<void> released = let_go.get_future().share();
  std::atomic<bool> first_called{false};
  std::thread first([&] {
    dispatch_in_window("document.inspect", params, [&](std::string_view) {
      // exchange makes only the first piece block; later pieces of the same answer pass straight
      // through.
      if (!first_called.exchange(true)) {
        first_writing.set_value();
        released.wait();
      }
    });
  });
  // Waits until the first inspection is inside its writing, so every call below overlaps it.
  first_writing.get_future().wait();

  std::atomic<bool> second_answered{false};
  std::thread second([&] {
    // A second inspection of the same file. It must wait for the first to finish rather than
    // cancel it.
    dispatch_in_window("document.inspect", params, [&](std::string_view) { second_answered = true; });
  });
  std::string formats;
  // Another action answers while the inspection is blocked, so turns hold only between
  // inspections.
  dispatch_in_window("document.formats", json::object(), [&](std::string_view piece) { formats += piece; });
  EXPECT_EQ(json::parse(formats)["ok"], true);
  std::string other;
  dispatch_in_window("document.inspect", json{{"path", dir.write("other.txt", "一段\n")}},
                     [&](std::string_view piece) { other += piece; });
  EXPECT_EQ(json::parse(other)["ok"], true);
  // After 300 ms the second inspection has still written nothing, which shows it is queued behind
  // the first.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(second_answered);

  let_go.set_value();
  first.join();
  second.join();
  // Once the first inspection is let go, the second runs on to its answer.
  EXPECT_TRUE(second_answered);
}

// The user opens a PDF whose parse takes minutes, then another file: the PDF's parsing child is
// killed, its call answers as given up, in Chinese alone, and the other file is inspected at once.
TEST(WindowDispatchTurns, AnInspectionOfAFileLeftIsCancelledAndItsChildEnded) {
  tovalen::testing::TempDir home;
  auto state = desktop_setup(std::nullopt, DesktopFolders{home.path() + "/config", home.path() + "/keys"},
                             window_dispatcher(std::chrono::milliseconds(100)));
  const std::string slow = home.write("slow.pdf", tovalen::testing::slow_pdf());
  const std::string notes = home.write("notes.txt", "一\n\n二\n");
  const auto inspect = [&](const std::string& path) {
    return testing::start_call(*state, "tovalen_call",
                               json{{"action", "document.inspect"}, {"params", json{{"path", path}}}});
  };

  // Started without waiting, so the PDF's parse is still running when the next file is opened.
  std::optional<std::future<Answer>> left = inspect(slow);
  ASSERT_TRUE(left);
  // Waits for the slow PDF's reader child to appear under this process, matched by its short
  // process name.
  const std::optional<pid_t> reader = tovalen::testing::wait_for_child(::getpid(), "tovalen-pdf-rea");
  ASSERT_TRUE(reader);
  // Gives the reader time to get well into its parse before another file is opened.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  const Answered opened = testing::call(*state, "tovalen_call",
                                        json{{"action", "document.inspect"}, {"params", json{{"path", notes}}}});
  ASSERT_EQ(opened.kind, Answered::Kind::Json);
  EXPECT_EQ(json::parse(opened.text)["units"].size(), 2u);

  // The left call must end within 60 s instead of running its whole parse.
  ASSERT_EQ(left->wait_for(std::chrono::seconds(60)), std::future_status::ready);
  const Answered cancelled = testing::to_answered(left->get());
  // Compared whole: the given-up call answers with call_given_up's reduced envelope, which has no
  // version or details.
  EXPECT_EQ(json::parse(cancelled.text),
            json::parse(R"({"error": {"class": "internal", "code": "desktop_worker_failed",
                                      "message": "后台任务已取消：已打开另一个文件，不再需要这次检查"}, "ok": false})"));
  // The reader child was ended, not left running to finish.
  EXPECT_TRUE(tovalen::testing::has_ended(*reader));
}

// A call that names no file is refused at once and gives up no other file's inspection.
TEST(WindowDispatchTurns, AnInspectionNamingNoFileLeavesTheRunningOneAlone) {
  tovalen::testing::TempDir home;
  const std::string slow = home.write("slow.pdf", tovalen::testing::slow_pdf());
  const TextDispatcher dispatch_in_window = window_dispatcher(std::chrono::milliseconds(100));
  std::string slow_answer;
  std::thread running([&] {
    try {
      // The dispatcher throws CallCancelled when another file takes over. The thread records that
      // instead of a text.
      dispatch_in_window("document.inspect", json{{"path", slow}}, [&](std::string_view piece) { slow_answer += piece; });
    } catch (const CallCancelled&) {
      slow_answer = "cancelled";
    }
  });
  const std::optional<pid_t> reader = tovalen::testing::wait_for_child(::getpid(), "tovalen-pdf-rea");
  ASSERT_TRUE(reader);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  // An empty params object and a non-string path. Both are refused with ok false without touching
  // the running inspection.
  for (const json& params : {json::object(), json{{"path", 7}}}) {
    std::string refused;
    dispatch_in_window("document.inspect", params, [&](std::string_view piece) { refused += piece; });
    EXPECT_EQ(json::parse(refused)["ok"], false) << refused;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The slow reader is still alive after both refusals.
  EXPECT_FALSE(tovalen::testing::has_ended(*reader));

  // Another file ends the slow one's inspection, as a user's next opening does.
  dispatch_in_window("document.inspect", json{{"path", home.write("notes.txt", "一\n")}}, [](std::string_view) {});
  // The join returns only after the inspection of notes.txt cancelled the slow one.
  running.join();
  EXPECT_EQ(slow_answer, "cancelled");
}

}  // namespace
}  // namespace tovalen::desktop

#include "desktop/bridge/inspection_turns.h"

#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "platform/limited_child.h"
#include "testing/process_probe.h"

namespace tovalen::desktop {
namespace {

using namespace std::chrono_literals;

// An inspection whose parse never ends by itself: a limited child that sleeps for a minute.
tovalen::platform::ChildEnd parse_for_a_minute() {
  tovalen::platform::ChildLimits limits;
  limits.wall = 120s;
  return tovalen::platform::run_limited_child(tovalen::platform::ChildProgram{"/bin/sleep", {"60"}}, limits, "").end;
}

// One inspection on a thread of its own: whether it stayed current, and how its child ended.
struct Inspection {
  std::future<bool> current;
  std::shared_ptr<std::promise<tovalen::platform::ChildEnd>> ended = std::make_shared<std::promise<tovalen::platform::ChildEnd>>();
};

Inspection start(InspectionTurns& turns, const std::string& file) {
  Inspection i;
  i.current = std::async(std::launch::async, [&turns, file, ended = i.ended] {
    return turns.run(file, [&](const InspectionTurns::Turn&) { ended->set_value(parse_for_a_minute()); });
  });
  return i;
}

TEST(InspectionTurns, AnotherFileOpenedLaterEndsTheParseOfTheFileLeftAndStartsAtOnce) {
  InspectionTurns turns(100ms);
  Inspection left = start(turns, "/docs/slow.pdf");
  ASSERT_TRUE(testing::wait_for_child(::getpid(), "sleep"));
  std::this_thread::sleep_for(150ms);

  bool ran = false;
  EXPECT_TRUE(turns.run("/docs/notes.txt", [&](const InspectionTurns::Turn& turn) {
    ran = true;
    EXPECT_FALSE(turn.superseded());
  }));
  EXPECT_TRUE(ran);
  EXPECT_EQ(left.ended->get_future().get(), tovalen::platform::ChildEnd::Stopped);
  EXPECT_FALSE(left.current.get());
}

TEST(InspectionTurns, FilesAskedForTogetherAreAllInspectedSideBySide) {
  // The source and the produced file of a workspace, shown together.
  InspectionTurns turns(10s);
  std::promise<void> source_running, let_source_end;
  std::future<bool> source = std::async(std::launch::async, [&] {
    return turns.run("/docs/source.docx", [&](const InspectionTurns::Turn&) {
      source_running.set_value();
      let_source_end.get_future().wait();
    });
  });
  source_running.get_future().wait();
  // The produced file's inspection runs while the source's is still running.
  bool produced_ran = false;
  EXPECT_TRUE(turns.run("/docs/source.reviewed.docx", [&](const InspectionTurns::Turn&) { produced_ran = true; }));
  EXPECT_TRUE(produced_ran);
  let_source_end.set_value();
  EXPECT_TRUE(source.get());
}

TEST(InspectionTurns, InspectionsOfOneFileTakeTurnsAndAQueuedOneLeftIsNeverRun) {
  InspectionTurns turns(100ms);
  std::promise<void> first_running;
  std::promise<void> let_first_end;
  std::future<bool> first = std::async(std::launch::async, [&] {
    return turns.run("/docs/big.txt", [&](const InspectionTurns::Turn& turn) {
      first_running.set_value();
      let_first_end.get_future().wait();
      EXPECT_TRUE(turn.superseded());
    });
  });
  first_running.get_future().wait();
  std::atomic<bool> second_ran{false};
  std::future<bool> second = std::async(std::launch::async, [&] {
    return turns.run("/docs/big.txt", [&](const InspectionTurns::Turn&) { second_ran = true; });
  });
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(second_ran) << "the second inspection of the file did not wait for the first";

  // Another file, opened later: both inspections of the file left give up. The queued one
  // answers at once without running; the running one is told, and its answer is dropped.
  EXPECT_TRUE(turns.run("/docs/other.txt", [](const InspectionTurns::Turn&) {}));
  EXPECT_FALSE(second.get());
  EXPECT_FALSE(second_ran);
  let_first_end.set_value();
  EXPECT_FALSE(first.get());
}

}  // namespace
}  // namespace tovalen::desktop

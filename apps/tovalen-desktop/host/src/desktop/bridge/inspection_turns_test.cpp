#include "desktop/bridge/inspection_turns.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "lib/memory_budget.h"
#include "platform/files.h"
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
  ASSERT_TRUE(tovalen::testing::wait_for_child(::getpid(), "sleep"));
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

// An inspection that holds its turn until it is let go, on a thread of its own.
struct Held {
  std::promise<void> running, let_go;
  std::future<bool> current;
  std::atomic<bool> ran{false};
};

void hold(InspectionTurns& turns, Held& held, const std::string& file, std::uint64_t bytes) {
  held.current = std::async(std::launch::async, [&turns, &held, file, bytes] {
    return turns.run(file, [&](const InspectionTurns::Turn&) {
      held.ran = true;
      held.running.set_value();
      held.let_go.get_future().wait();
    }, bytes);
  });
}

bool runs_within(Held& held, std::chrono::milliseconds limit) {
  return held.running.get_future().wait_for(limit) == std::future_status::ready;
}

TEST(InspectionTurns, AtMostTheBoundRunsAtOnceAndOneAloneRunsWhateverItsSize) {
  // Panels shown together (nothing is superseded), two at once, 100 bytes of files together.
  InspectionTurns turns(10s, InspectionBound{2, 100});
  Held a, b, c, d;
  hold(turns, a, "/docs/a.txt", 60);
  ASSERT_TRUE(runs_within(a, 10s));
  hold(turns, b, "/docs/b.txt", 30);
  ASSERT_TRUE(runs_within(b, 10s));  // 90 bytes together
  hold(turns, c, "/docs/c.txt", 5);
  hold(turns, d, "/docs/d.txt", 500);
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(c.ran) << "a third inspection ran beside two";
  EXPECT_FALSE(d.ran);

  b.let_go.set_value();
  ASSERT_TRUE(runs_within(c, 10s));  // 65 bytes together
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(d.ran) << "a file larger than the bound ran beside another";
  a.let_go.set_value();
  c.let_go.set_value();
  ASSERT_TRUE(runs_within(d, 10s));  // alone, larger than the bound
  d.let_go.set_value();
  for (Held* held : {&a, &b, &c, &d}) EXPECT_TRUE(held->current.get());
}

// Work done in this process (a text or an Office file read) stops at its next check once the
// user has left its file, as a parsing child is killed: it gives its place to the file the user
// is on instead of running to its end.
TEST(InspectionTurns, WorkInThisProcessForAFileLeftStopsAtItsNextCheck) {
  InspectionTurns turns(100ms, InspectionBound{1, 100});
  std::promise<void> running;
  std::future<std::string> ended = std::async(std::launch::async, [&] {
    std::string code;
    turns.run("/docs/large.txt", [&](const InspectionTurns::Turn&) {
      MemoryBudget budget(UINT64_MAX, input_error("snapshot_too_large", "too large"));
      running.set_value();
      const auto until = std::chrono::steady_clock::now() + 60s;
      while (std::chrono::steady_clock::now() < until) {
        if (Status charged = budget.charge(1); !charged) {
          code = charged.error().code;
          break;
        }
      }
    });
    return code;
  });
  running.get_future().wait();
  std::this_thread::sleep_for(150ms);

  // Only one runs at once: the file the user is on gets its turn once the one left has stopped.
  EXPECT_TRUE(turns.run("/docs/other.txt", [](const InspectionTurns::Turn&) {}, 10));
  EXPECT_EQ(ended.get(), "cancelled");
}

// The user leaves a large file whose read has stalled (a hung network share; here a pipe nobody
// writes to) for a file that does not fit beside it in the bound. The read cannot be interrupted,
// but the inspection left gives up its place at once: the file the user is on is inspected while
// the read of the one left is still waiting, and the one left answers as given up.
TEST(InspectionTurns, AFileLeftInAStalledReadHoldsUpNoOtherFile) {
  InspectionTurns turns(100ms, InspectionBound{2, 100});
  std::future<bool> left, next;
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  // Whatever the outcome, the stall ends with the test, so that every thread can be joined.
  struct StallEnds {
    int* ends;
    ~StallEnds() {
      ::close(ends[1]);
      ::close(ends[0]);
    }
  };
  std::promise<void> reading;
  std::atomic<int> read_error{0};
  left = std::async(std::launch::async, [&] {
    return turns.run("/share/large.log", [&](const InspectionTurns::Turn&) {
      reading.set_value();
      std::string bytes;
      const auto error = tovalen::platform::read_to_end(ends[0], bytes, tovalen::platform::ReadFrom::CurrentOffset);
      read_error = error ? error->code : 0;
    }, 80);
  });
  const StallEnds stall{ends};
  reading.get_future().wait();
  std::this_thread::sleep_for(150ms);

  next = std::async(std::launch::async, [&] {
    return turns.run("/home/notes.log", [](const InspectionTurns::Turn&) {}, 30);
  });
  ASSERT_EQ(next.wait_for(30s), std::future_status::ready) << "the file the user is on waited for the stalled read";
  EXPECT_TRUE(next.get());
  ASSERT_EQ(left.wait_for(30s), std::future_status::ready);
  EXPECT_FALSE(left.get());
  EXPECT_EQ(read_error, ECANCELED) << "the read left waited for the system's answer";
}

}  // namespace
}  // namespace tovalen::desktop

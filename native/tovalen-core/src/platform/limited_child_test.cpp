#include "platform/limited_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "testing/process_probe.h"
#include "testing/temp_dir.h"

namespace tovalen::platform {
namespace {

using namespace std::chrono_literals;

ChildProgram shell(const std::string& script) { return ChildProgram{"/bin/sh", {"-c", script}}; }

ChildLimits wall(std::chrono::milliseconds limit) {
  ChildLimits limits;
  limits.wall = limit;
  return limits;
}

TEST(LimitedChild, InputGoesInAndOutputAndExitCodeComeBack) {
  const ChildOutcome outcome = run_limited_child(shell("cat >&3; exit 3"), wall(30s), "页文本");
  EXPECT_EQ(outcome.end, ChildEnd::Exited);
  EXPECT_EQ(outcome.exit_code, 3);
  EXPECT_EQ(outcome.output, "页文本");

  const std::string bytes("页文本\0and a NUL", 20);
  EXPECT_EQ(run_limited_child(shell("cat >&3"), wall(30s), bytes).output, bytes);
  EXPECT_EQ(run_limited_child(shell("cat >&3"), wall(30s), "").output, "");
}

TEST(LimitedChild, EachWayOfEndingIsToldApart) {
  ChildLimits small_output = wall(30s);
  small_output.output_bytes = 1000;
  struct Case {
    const char* name;
    ChildProgram program;
    ChildLimits limits;
    ChildEnd end;
    int signal = 0;
  } cases[] = {
      {"sleeps past its time", shell("exec sleep 60"), wall(300ms), ChildEnd::TimedOut},
      {"writes too much", shell("exec head -c 100000 /dev/zero >&3"), small_output, ChildEnd::OutputTooLarge},
      {"is killed", shell("kill -SEGV $$"), wall(30s), ChildEnd::Signalled, SIGSEGV},
      {"cannot be started", ChildProgram{"/nonexistent/tovalen-child", {}}, wall(30s), ChildEnd::NotStarted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChildOutcome outcome = run_limited_child(c.program, c.limits, "");
    EXPECT_EQ(outcome.end, c.end);
    EXPECT_EQ(outcome.signal, c.signal);
    EXPECT_EQ(outcome.error, c.end == ChildEnd::NotStarted ? ENOENT : 0);
  }
}

// What a window holds while it parses: a file lock taken by a save, and a sibling's answer pipe
// (a descriptor of this process without close-on-exec, as libraries leave them).
TEST(LimitedChild, TheChildHoldsOnlyItsStreamsAndNothingOfThisProcess) {
  tovalen::testing::TempDir dir;
  const std::string lock_path = dir.write("annotations.json.lock", "");
  const int lock_fd = ::open(lock_path.c_str(), O_RDWR);  // deliberately without O_CLOEXEC
  ASSERT_GE(lock_fd, 0);
  ASSERT_EQ(::flock(lock_fd, LOCK_EX), 0);
  int sibling[2];
  ASSERT_EQ(::pipe(sibling), 0);

  StopSignal stop;
  std::future<ChildOutcome> running = std::async(std::launch::async, [&] {
    const ChildStopScope scope(stop);
    return run_limited_child(ChildProgram{"/bin/sleep", {"60"}}, wall(120s), "input");
  });
  const std::optional<pid_t> child = tovalen::testing::wait_for_child(::getpid(), "sleep");
  ASSERT_TRUE(child);
  const auto held = tovalen::testing::descriptors_of(*child);
  ASSERT_EQ(held.size(), 4u);
  EXPECT_TRUE(held.at(0).starts_with("/memfd:tovalen-sealed")) << held.at(0);
  EXPECT_EQ(held.at(1), "/dev/null");
  EXPECT_EQ(held.at(2), "/dev/null");
  EXPECT_TRUE(held.at(3).starts_with("pipe:")) << held.at(3);

  // Let go here, and the lock is free and the pipe ended, while the child still runs.
  ::close(lock_fd);
  const int other = ::open(lock_path.c_str(), O_RDWR | O_CLOEXEC);
  EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0) << "the child kept the lock";
  ::close(other);
  ::close(sibling[1]);
  pollfd end{sibling[0], POLLIN, 0};
  EXPECT_EQ(::poll(&end, 1, 0), 1) << "the child kept the sibling's pipe open";
  EXPECT_NE(end.revents & POLLHUP, 0);
  ::close(sibling[0]);
  EXPECT_FALSE(tovalen::testing::has_ended(*child));

  stop.raise();
  EXPECT_EQ(running.get().end, ChildEnd::Stopped);
  EXPECT_TRUE(tovalen::testing::has_ended(*child));
}

// Children started side by side from several threads, as the window's inspections are: one
// that answered at once is never held until a slow sibling, started meanwhile, ends.
TEST(LimitedChild, AChildThatAnsweredIsNeverHeldBySlowSiblings) {
  std::atomic<bool> slow_ones_running{true};
  std::vector<std::thread> slow;
  for (int i = 0; i < 4; ++i) {
    slow.emplace_back([] {
      for (int round = 0; round < 2; ++round) run_limited_child(shell("exec sleep 6"), wall(30s), "");
    });
  }
  std::atomic<int> answered{0}, held{0};
  std::vector<std::thread> quick;
  for (int i = 0; i < 4; ++i) {
    quick.emplace_back([&] {
      while (slow_ones_running) {
        // Far more time than the answer takes, and less than a slow sibling lives.
        const ChildOutcome outcome = run_limited_child(shell("printf answer >&3"), wall(3s), "");
        ++(outcome.end == ChildEnd::Exited && outcome.output == "answer" ? answered : held);
      }
    });
  }
  for (std::thread& t : slow) t.join();
  slow_ones_running = false;
  for (std::thread& t : quick) t.join();
  EXPECT_EQ(held.load(), 0) << "of " << answered + held;
  EXPECT_GT(answered.load(), 0);
}

TEST(LimitedChild, AStopRaisedEndsTheChildAndStartsNoOther) {
  StopSignal stop;
  const ChildStopScope scope(stop);
  std::thread raiser([&] {
    tovalen::testing::wait_for_child(::getpid(), "sleep");
    stop.raise();
  });
  EXPECT_EQ(run_limited_child(ChildProgram{"/bin/sleep", {"60"}}, wall(120s), "").end, ChildEnd::Stopped);
  raiser.join();
  // Raised already: nothing is started.
  EXPECT_EQ(run_limited_child(shell("printf x >&3"), wall(30s), "").end, ChildEnd::Stopped);
  EXPECT_TRUE(tovalen::testing::children_of(::getpid()).empty());

  // A scope of its own for a new piece of work, and the outer one again once it ends.
  {
    StopSignal fresh;
    const ChildStopScope inner(fresh);
    EXPECT_EQ(run_limited_child(shell("printf x >&3"), wall(30s), "").output, "x");
  }
  EXPECT_EQ(run_limited_child(shell("printf x >&3"), wall(30s), "").end, ChildEnd::Stopped);
}

}  // namespace
}  // namespace tovalen::platform

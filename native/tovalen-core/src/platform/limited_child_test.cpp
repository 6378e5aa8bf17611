#include "platform/limited_child.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace tovalen::platform {
namespace {

// Gone, or a zombie that nobody has reaped yet: either way it runs no more.
bool has_ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return true;
  const std::size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

TEST(LimitedChild, AChildEndsWithTheProcessThatWaitsForIt) {
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t waiter = ::fork();
  ASSERT_GE(waiter, 0);
  if (waiter == 0) {
    ::close(report[0]);
    ChildLimits limits;
    limits.wall = std::chrono::minutes(10);
    run_limited_child(limits, [&](ChildOutput&) {
      const pid_t self = ::getpid();
      if (::write(report[1], &self, sizeof self) != sizeof self) return 1;
      ::pause();  // a child stuck in its work
      return 0;
    });
    ::_exit(0);
  }
  ::close(report[1]);
  pid_t child = 0;
  ASSERT_EQ(::read(report[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
  ::close(report[0]);
  ASSERT_FALSE(has_ended(child));

  // The waiting process is killed, as a window is when it is closed mid-parse.
  ::kill(waiter, SIGKILL);
  ::waitpid(waiter, nullptr, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!has_ended(child) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(has_ended(child));
  if (!has_ended(child)) ::kill(child, SIGKILL);
}

TEST(LimitedChild, OutputAndExitCodeComeBack) {
  ChildLimits limits;
  limits.wall = std::chrono::seconds(30);
  const ChildOutcome outcome = run_limited_child(limits, [](ChildOutput& out) { return out.write("页文本") ? 3 : 1; });
  EXPECT_EQ(outcome.end, ChildEnd::Exited);
  EXPECT_EQ(outcome.exit_code, 3);
  EXPECT_EQ(outcome.output, "页文本");
}

}  // namespace
}  // namespace tovalen::platform

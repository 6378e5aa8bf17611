#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testing/process_probe.h"

namespace tovalen::platform {
namespace {

// An agent program starts with its three pipes and nothing else of ours, not even a descriptor
// that a library left without close-on-exec.
TEST(StartProcess, TheProgramHoldsOnlyItsThreeStreams) {
  const int leaked = ::open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
  ASSERT_GE(leaked, 0);
  auto started = start_process("/bin/sleep", {"60"}, "/");
  ::close(leaked);
  ASSERT_TRUE(std::holds_alternative<ChildProcess>(started));
  const pid_t pid = std::get<ChildProcess>(started).pid;
  // Read once the child runs the program: between its fork and its exec it still holds what it
  // is about to close.
  ASSERT_EQ(tovalen::testing::wait_for_child(::getpid(), "sleep"), pid);
  const auto held = tovalen::testing::descriptors_of(pid);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ASSERT_EQ(held.size(), 3u);
  for (const auto& [fd, target] : held) EXPECT_TRUE(target.starts_with("pipe:")) << fd << " " << target;
}

}  // namespace
}  // namespace tovalen::platform

#include "agent/agent_process.h"

#include <gtest/gtest.h>

#include "agent/agent_test_fixture.h"

namespace tovalen {
namespace {

using Clock = std::chrono::steady_clock;

TEST(DeadlineAfter, SaturatesInsteadOfOverflowing) {
  const Clock::time_point now = Clock::now();
  EXPECT_EQ(deadline_after(now, 30), now + std::chrono::seconds(30));
  EXPECT_EQ(deadline_after(now, std::numeric_limits<std::uint64_t>::max()), Clock::time_point::max());
  EXPECT_EQ(deadline_after(now, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())),
            Clock::time_point::max());
  EXPECT_EQ(deadline_after(Clock::time_point::max(), 0), Clock::time_point::max());
}

class RunAgentProgram : public testing::FakeAgentFixture {};

TEST_F(RunAgentProgram, HandsOverTheOrderAndCapturesBothStreams) {
  auto outcome = run_agent_program("/bin/sh", "sh", {"-c", "cat; echo err >&2; exit 7"}, root_.string(),
                                   "line one\n第二行\n", 3);
  ASSERT_TRUE(outcome.ok()) << outcome.error().message;
  EXPECT_EQ(outcome->exitCode, 7);
  EXPECT_FALSE(outcome->timedOut);
  EXPECT_EQ(outcome->stdoutText, "line one\n第二行\n");
  EXPECT_EQ(outcome->stderrText, "err\n");
}

TEST_F(RunAgentProgram, ASignalDeathHasNoExitCode) {
  auto outcome = run_agent_program("/bin/sh", "sh", {"-c", "kill -TERM $$"}, root_.string(), "", 3);
  ASSERT_TRUE(outcome.ok()) << outcome.error().message;
  EXPECT_EQ(outcome->exitCode, std::nullopt);
  EXPECT_FALSE(outcome->timedOut);
}

// The agent ends at once but leaves a process that holds its output pipe: that process is
// killed as the agent ends, so the run does not wait for it (nor for the 60-second limit).
TEST_F(RunAgentProgram, AProcessLeftHoldingThePipesIsStoppedWhenTheAgentEnds) {
  auto outcome = run_agent_program("/bin/sh", "sh", {"-c", "sleep 30 & echo $!"}, root_.string(), "", 60);
  ASSERT_TRUE(outcome.ok()) << outcome.error().message;
  EXPECT_EQ(outcome->exitCode, 0);
  EXPECT_FALSE(outcome->timedOut);
  std::string pid = outcome->stdoutText;
  ASSERT_FALSE(pid.empty());
  pid.pop_back();
  EXPECT_TRUE(testing::process_gone(pid)) << pid;
}

TEST_F(RunAgentProgram, AProgramThatCannotStart) {
  auto outcome = run_agent_program((root_ / "missing").string(), "shown/missing", {}, root_.string(), "", 1);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error().code, "agent_spawn_failed");
  EXPECT_EQ(outcome.error().cls, ErrorClass::Internal);
  EXPECT_EQ(outcome.error().message, "shown/missing：No such file or directory");
}

}  // namespace
}  // namespace tovalen

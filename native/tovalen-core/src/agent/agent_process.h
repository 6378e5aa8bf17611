// One agent program run to its end under a time limit: started with its work order on
// standard input, its two output streams drained while it runs, and nothing it started left
// running once it has ended or the limit has passed.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace tovalen {

inline constexpr std::chrono::milliseconds POLL_INTERVAL{120};

struct AgentOutcome {
  // The exit status; none when the agent was killed at its deadline or a signal ended it.
  std::optional<std::int32_t> exitCode;
  bool timedOut = false;
  std::string stdoutText;  // whole, each ill-formed UTF-8 sequence replaced by U+FFFD
  std::string stderrText;
};

// `now` plus `seconds`, or the largest representable time point when the sum would not fit.
std::chrono::steady_clock::time_point deadline_after(std::chrono::steady_clock::time_point now,
                                                     std::uint64_t seconds);

// Starts `program` (an absolute path; `shown_program` is how messages name it) with `args` in
// `cwd`. The readers, the writer of `work_order` and the deadline all start together, so an
// agent that reads late or prints first can neither block the run nor escape its limit. When
// the agent ends, or at the deadline (`timedOut`), everything it started is killed and reaped,
// processes that detached from it included (platform/process_tree.h). Errors (internal):
// agent_spawn_failed "{program}：{error}", agent_stdin_failed "向 Agent 发送工单失败：{error}"
// (the agent is stopped), agent_wait_failed (the agent is left running), agent_capture_failed.
// Every thread it starts has ended when it returns.
Result<AgentOutcome> run_agent_program(const std::string& program, std::string_view shown_program,
                                       const std::vector<std::string>& args, const std::string& cwd,
                                       std::string_view work_order, std::uint64_t limit_secs);

}  // namespace tovalen

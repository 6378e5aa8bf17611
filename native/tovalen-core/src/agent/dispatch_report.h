// The record of one agent run, answered as the action's result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json_text.h"

namespace tovalen {

// The last element of `command`, standing where the work order goes (standard input).
inline constexpr std::string_view kPromptPlaceholder = "<提示词经 stdin 传入>";

struct DispatchReport {
  std::string agent;                 // the catalog id
  std::string label;
  std::vector<std::string> command;  // program, its arguments, kPromptPlaceholder
  std::string permissionNote;
  std::string cwd;                   // display form of the work directory
  std::string prompt;                // the whole work order
  std::string source;                // display form of the resolved source
  std::string output;                // display form of the absolute, normalized output
  // The agent's exit status. None in a dry run, when the agent was killed at its deadline, and
  // when a signal ended it (POSIX gives no exit status then).
  std::optional<std::int32_t> exitCode;
  bool timedOut = false;
  std::optional<std::uint64_t> durationMs;  // none in a dry run
  std::optional<std::string> stdoutTail;    // none in a dry run; "" when it printed nothing
  std::optional<std::string> stderrTail;
  bool outputExists = false;  // the result file was published at `output`
};

// Keys in ascending order; absent values are JSON null.
json to_json(const DispatchReport& report);

}  // namespace tovalen

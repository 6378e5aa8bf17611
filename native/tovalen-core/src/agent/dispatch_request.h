// The parameters of one agent run as the action reads them, and its annotations.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/json_text.h"
#include "lib/result.h"

namespace tovalen {

struct Annotation {
  std::string note;                     // what the user wants done
  std::optional<std::string> unitId;    // e.g. "paragraph:2"
  std::optional<std::string> unitText;  // filled from a fresh snapshot when absent
};

inline constexpr std::uint64_t DEFAULT_TIMEOUT_SECS = 600;

struct DispatchRequest {
  std::vector<Annotation> annotations;
  std::optional<std::string> expectedSourceSha256;
  std::optional<std::string> instruction;
  std::optional<std::string> cwd;  // accepted and never used: the agent runs in its own folder
  std::string agent;
  std::string source;
  std::string output;
  std::uint64_t timeoutSecs = 0;  // 0 stands for DEFAULT_TIMEOUT_SECS
  bool dryRun = false;
};

// One element of "annotations": a string "note" is required (bad_annotations
// "每条标注都要有 note"); "unitId" and "unitText" are kept when they are strings.
Result<Annotation> parse_annotation(const json& element);

// Reads, in this order: annotations (absent: empty; not an array: bad_annotations
// "annotations 必须是数组"), agent, source, expectedSourceSha256, output, instruction, cwd,
// timeoutSecs, dryRun. The first failure is the answer; texts are kept untrimmed.
Result<DispatchRequest> read_dispatch_request(const json& params);

}  // namespace tovalen

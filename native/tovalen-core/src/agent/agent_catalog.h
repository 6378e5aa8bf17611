// The fixed catalog of agent programs that a document can be handed to.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "lib/json_text.h"

namespace tovalen {

struct AgentSpec {
  std::string_view id;        // the value of "agent" in a dispatch request
  std::string_view label;     // the name shown to the user
  std::string_view program;   // the name looked up on PATH
  // The fixed arguments placed after the program, in order. The work order never is one of
  // them: it always goes to the agent's standard input.
  std::span<const std::string_view> args;
  std::string_view permissionNote;
};

inline constexpr std::string_view kClaudeArgs[] = {"-p", "--permission-mode", "acceptEdits"};
inline constexpr std::string_view kCodexArgs[] = {"exec", "--sandbox", "workspace-write", "--skip-git-repo-check", "-"};

inline constexpr std::array<AgentSpec, 2> AGENT_SPECS{{
    {"claude", "Claude Code", "claude", kClaudeArgs,
     "acceptEdits：允许在工作目录内改文件，不允许跑任意命令。"},
    {"codex", "Codex CLI", "codex", kCodexArgs,
     "workspace-write：允许在工作目录内改文件，网络与目录外写入受限；并跳过 codex 的 git 仓库检查（文档目录通常不是 "
     "git 仓）。"},
}};

// The row whose id equals `id` byte for byte; null when there is none.
const AgentSpec* find_agent_spec(std::string_view id);

// The catalog ids in table order, as a JSON array (the "known" list of unknown_agent).
json agent_ids();

// agent.catalog: {"agents": [one row per catalog entry, with "installed" and "resolvedPath"
// from the program lookup]}. Never fails.
json agent_catalog();

}  // namespace tovalen

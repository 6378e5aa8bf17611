// The parsed command line: every path and value stays the text as typed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tovalen::cli {

struct Inspect { std::string file; };
struct Diff { std::string before, after; };
struct Verify { std::string file; };
struct Formats {};
struct Actions {};
struct ArchiveList { std::string file; };
struct ArchiveExtract { std::string file, dest; bool overwrite = false; };
struct Apply {
  std::string input, patch, output;
  // The parser passes the same text as its fallback, so an Apply built without --author still
  // carries it.
  std::string author = "AI Tovalen";
  std::optional<std::string> audit;
  bool force = false;
};
struct Agents {};
struct Send {
  std::string file, agent, output;
  std::vector<std::string> notes;
  std::optional<std::string> instruction, cwd;
  // Zero when --timeout is absent: to_command parses a fallback of "0".
  std::uint64_t timeout = 0;
  bool dry_run = false;
};
struct Call {
  std::string action;
  // Held as typed; "-" and "@FILE" are read only when the run turns it into a call.
  std::string params = "{}";
};

using CliCommand =
    std::variant<Inspect, Diff, Verify, Formats, Actions, ArchiveList, ArchiveExtract, Apply, Agents, Send, Call>;

struct Cli {
  bool json = false;
  std::optional<std::string> out;
  CliCommand command;
};

}  // namespace tovalen::cli

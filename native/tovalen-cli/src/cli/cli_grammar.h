// The console's command definition: subcommands, arguments, value names, defaults and help
// texts, and the help pages built from them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovalen::cli {

inline constexpr std::string_view kCommandName = "tovalen";
inline constexpr std::string_view kVersion = "1.2.1";

enum class ArgKind { Positional, Flag, Option };

struct ArgDef {
  std::string_view field;       // the record field it fills
  ArgKind kind;
  std::string_view long_name;   // "--author"; empty for positionals
  std::string_view value_name;  // "AUTHOR", "FILE"
  bool required = false;
  bool repeatable = false;
  std::optional<std::string_view> default_value;
  std::string help;
};

struct CommandDef {
  std::string_view name;
  std::string about;       // shown by -h
  std::string long_about;  // shown by --help and help; empty means the same as about
  std::vector<ArgDef> args;
  std::vector<CommandDef> subcommands;
};

// The root command with the global options and every subcommand, in help order.
const CommandDef& build_cli_command();

// The options every page lists (--json, --out).
const std::vector<ArgDef>& global_options();

// The help page of a command; `path` names it from the root ("archive extract").
std::string help_page(const CommandDef& cmd, std::string_view path, bool long_form);

// "Usage: ..." line of a command.
std::string usage_line(const CommandDef& cmd, std::string_view path);

}  // namespace tovalen::cli

/*
 * Turns the argument list into a Cli record in two steps: collect walks the words against the
 * command tree from build_cli_command, moving into subcommands and gathering option values by
 * record field and positionals in order, then checks for anything required that is missing;
 * to_command picks the record by the joined subcommand path and fills it from what was gathered. A
 * help, version or usage problem stops the walk at once and comes back as a ParseExit carrying its
 * text, stream and exit code. Usage errors show the usage line of the command reached so far, so
 * how far the walk got decides which usage is printed.
 */
#include "cli/cli_parse.h"

#include <map>
#include <optional>

#include "cli/cli_grammar.h"

namespace tovalen::cli {
namespace {

struct UsageError {
  std::string message;
};

// What the walk over the arguments collected, before it becomes a Cli record.
struct Collected {
  // Starts at the root and moves down with each subcommand word; the help pages and the final
  // checks use the deepest command reached.
  const CommandDef* command = nullptr;
  std::string path;  // "archive extract"
  // Keyed by ArgDef::field, not by option name, so command and global options share one map; each
  // occurrence appends, and a flag stores "true". std::less<> lets the take helpers look up with a
  // string_view.
  std::map<std::string, std::vector<std::string>, std::less<>> values;
  std::vector<std::string> positionals;
};

// An empty string or any sign fails, so "" and "-1" are not numbers.
bool is_digits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::optional<std::uint64_t> parse_u64(const std::string& s) {
  if (!is_digits(s)) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    // Checked before the multiply-add could wrap: with v = 1844674407370955161, d = 5 passes since
    // (UINT64_MAX - 5) / 10 equals v, but d = 6 gives 1844674407370955160 < v, so
    // "18446744073709551616" is rejected.
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

// The command's own options are searched before the global ones, so a command option with the same
// long name as a global one would take precedence.
const ArgDef* find_option(const CommandDef& cmd, std::string_view name) {
  for (const ArgDef& a : cmd.args) {
    if (a.kind != ArgKind::Positional && a.long_name == name) return &a;
  }
  for (const ArgDef& a : global_options()) {
    if (a.long_name == name) return &a;
  }
  return nullptr;
}

const CommandDef* find_subcommand(const CommandDef& cmd, std::string_view name) {
  for (const CommandDef& sub : cmd.subcommands) {
    if (sub.name == name) return &sub;
  }
  return nullptr;
}

// Their order in args is the order words fill them, and their count is the most a command accepts.
std::vector<const ArgDef*> positionals_of(const CommandDef& cmd) {
  std::vector<const ArgDef*> out;
  for (const ArgDef& a : cmd.args) {
    if (a.kind == ArgKind::Positional) out.push_back(&a);
  }
  return out;
}

// Always goes to stderr with code 2, after the usage line of the command reached.
ParseExit usage_error(const std::string& message, const CommandDef& cmd, const std::string& path) {
  return ParseExit{true,
                   "error: " + message + "\n\n" + usage_line(cmd, path) + "\n\nFor more information, try '--help'.\n",
                   2};
}

// Goes to stdout with code 0; long_form picks the --help page over the -h one.
ParseExit help_exit(const CommandDef& cmd, const std::string& path, bool long_form) {
  return ParseExit{false, help_page(cmd, path, long_form), 0};
}

std::string join_path(const std::string& path, std::string_view name) {
  return path.empty() ? std::string(name) : path + " " + std::string(name);
}

// "help [SUBCOMMAND...]" after `cmd`: the page of the named command, or of `cmd` itself.
ParseExit help_subcommand(const CommandDef& cmd, const std::string& path, const std::vector<std::string>& args,
                          std::size_t from) {
  const CommandDef* target = &cmd;
  std::string target_path = path;
  // Each word must name a subcommand of the previous target. A "help" word that is not a defined
  // subcommand, under a command that has subcommands, prints the help command's own short page
  // instead.
  for (std::size_t i = from; i < args.size(); ++i) {
    const CommandDef* sub = find_subcommand(*target, args[i]);
    if (sub == nullptr) {
      if (args[i] == "help" && !target->subcommands.empty()) {
        return ParseExit{false, "Print this message or the help of the given subcommand(s)\n\nUsage: " +
                                    std::string(kCommandName) + (target_path.empty() ? "" : " " + target_path) +
                                    " help [COMMAND]...\n",
                         0};
      }
      return usage_error("unrecognized subcommand '" + args[i] + "'", *target, target_path);
    }
    target = sub;
    target_path = join_path(target_path, sub->name);
  }
  // With no words after "help", this is the long page of cmd itself.
  return help_exit(*target, target_path, true);
}

std::variant<Collected, ParseExit> collect(const std::vector<std::string>& args) {
  const CommandDef& root = build_cli_command();
  Collected c;
  c.command = &root;
  bool only_positionals = false;

  // Starts at 1 to skip the program path.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    const CommandDef& cmd = *c.command;
    const bool at_root = c.command == &root;

    // After a bare "--", every word, even one starting with "-", is taken as a subcommand name or
    // a positional.
    if (!only_positionals && a == "--") {
      only_positionals = true;
      continue;
    }
    // "--name=value" is split at the first "=", so "--params=a=b" gives the value "a=b".
    if (!only_positionals && a.size() > 2 && a.compare(0, 2, "--") == 0) {
      const std::size_t eq = a.find('=');
      const std::string name = a.substr(0, eq);
      std::optional<std::string> inline_value;
      if (eq != std::string::npos) inline_value = a.substr(eq + 1);
      // --help wins wherever it appears before an error, but only without an inline value;
      // "--help=x" goes on to the option lookup.
      if (name == "--help" && !inline_value) return help_exit(cmd, c.path, true);
      // Honoured only before any subcommand, so "inspect --version" ends as a usage error.
      if (name == "--version" && at_root && !inline_value) {
        return ParseExit{false, std::string(kCommandName) + " " + std::string(kVersion) + "\n", 0};
      }
      const ArgDef* opt = find_option(cmd, name);
      if (opt == nullptr) return usage_error("unexpected argument '" + a + "' found", cmd, c.path);
      // operator[] creates the slot empty on first use, which is why emptiness, not presence,
      // marks a repeat.
      auto& slot = c.values[std::string(opt->field)];
      const std::string spec = opt->kind == ArgKind::Option
                                   ? std::string(opt->long_name) + " <" + std::string(opt->value_name) + ">"
                                   : std::string(opt->long_name);
      if (!slot.empty() && !opt->repeatable) {
        return usage_error("the argument '" + spec + "' cannot be used multiple times", cmd, c.path);
      }
      if (opt->kind == ArgKind::Flag) {
        if (inline_value) {
          return usage_error("unexpected value '" + *inline_value + "' for '" + spec + "' found; no more were expected",
                             cmd, c.path);
        }
        slot.push_back("true");
        continue;
      }
      // The next word is taken as the value even if it starts with "-": "--timeout -1" takes "-1",
      // which then fails the number check.
      if (!inline_value) {
        if (i + 1 >= args.size()) {
          return usage_error("a value is required for '" + spec + "' but none was supplied", cmd, c.path);
        }
        inline_value = args[++i];
      }
      // timeout is the only field checked for a number here, so the parse in to_command always
      // gets a valid value.
      if (opt->field == "timeout" && !parse_u64(*inline_value)) {
        return usage_error("invalid value '" + *inline_value + "' for '" + spec + "': not an unsigned 64-bit integer",
                           cmd, c.path);
      }
      slot.push_back(*inline_value);
      continue;
    }
    // A lone "-" does not match here and can be a positional.
    if (!only_positionals && a.size() > 1 && a[0] == '-') {
      if (a == "-h") return help_exit(cmd, c.path, false);
      if (a == "-V" && at_root) return ParseExit{false, std::string(kCommandName) + " " + std::string(kVersion) + "\n", 0};
      return usage_error("unexpected argument '" + a + "' found", cmd, c.path);
    }
    // A command with subcommands takes no positionals: the word must be "help" or an exact
    // subcommand name, so "Inspect" fails.
    if (!cmd.subcommands.empty()) {
      if (a == "help") return help_subcommand(cmd, c.path, args, i + 1);
      const CommandDef* sub = find_subcommand(cmd, a);
      if (sub == nullptr) return usage_error("unrecognized subcommand '" + a + "'", cmd, c.path);
      c.command = sub;
      c.path = join_path(c.path, sub->name);
      continue;
    }
    // Positionals beyond the number the command defines are rejected one word at a time.
    if (c.positionals.size() >= positionals_of(cmd).size()) {
      return usage_error("unexpected argument '" + a + "' found", cmd, c.path);
    }
    c.positionals.push_back(a);
  }

  const CommandDef& cmd = *c.command;
  if (!cmd.subcommands.empty()) {
    // A command that needs a subcommand shows its help as the error.
    return ParseExit{true, help_page(cmd, c.path, false), 2};
  }
  std::string missing;
  const auto positionals = positionals_of(cmd);
  for (const ArgDef& a : cmd.args) {
    // Only required options are checked; flags are never required.
    if (a.kind == ArgKind::Option && a.required && !c.values.count(std::string(a.field))) {
      missing += "\n  " + std::string(a.long_name) + " <" + std::string(a.value_name) + ">";
    }
  }
  // Positionals fill in order, so the missing ones are the trailing ones, from the count given
  // onward.
  for (std::size_t p = c.positionals.size(); p < positionals.size(); ++p) {
    missing += "\n  <" + std::string(positionals[p]->value_name) + ">";
  }
  if (!missing.empty()) {
    return usage_error("the following required arguments were not provided:" + missing, cmd, c.path);
  }
  return c;
}

// The first value wins; fallback is used when the field was never given.
std::string take(Collected& c, std::string_view field, std::string fallback = {}) {
  auto it = c.values.find(field);
  if (it == c.values.end() || it->second.empty()) return fallback;
  return it->second.front();
}

std::optional<std::string> take_optional(Collected& c, std::string_view field) {
  auto it = c.values.find(field);
  if (it == c.values.end() || it->second.empty()) return std::nullopt;
  return it->second.front();
}

// The presence of the key alone means set; collect only creates it when it returns a record with a
// value pushed.
bool take_flag(Collected& c, std::string_view field) { return c.values.count(field) > 0; }

// Chooses the record by the joined path, which must match the subcommand names as the grammar
// spells them; any path not listed becomes a Call. collect already ensured every positional the
// grammar defines was given, so pos(i) finds a word.
CliCommand to_command(Collected& c) {
  const std::string& p = c.path;
  auto pos = [&](std::size_t i) { return c.positionals.at(i); };
  if (p == "inspect") return Inspect{pos(0)};
  if (p == "diff") return Diff{pos(0), pos(1)};
  if (p == "verify") return Verify{pos(0)};
  if (p == "formats") return Formats{};
  if (p == "actions") return Actions{};
  if (p == "archive list") return ArchiveList{pos(0)};
  if (p == "archive extract") return ArchiveExtract{pos(0), pos(1), take_flag(c, "overwrite")};
  if (p == "apply") {
    return Apply{pos(0), pos(1), pos(2), take(c, "author", "AI Tovalen"), take_optional(c, "audit"),
                 take_flag(c, "force")};
  }
  if (p == "agents") return Agents{};
  if (p == "send") {
    Send s;
    s.file = pos(0);
    s.agent = take(c, "agent");
    s.output = take(c, "output");
    // All values are kept in the order given, including ones like "z=".
    if (auto it = c.values.find("notes"); it != c.values.end()) s.notes = it->second;
    s.instruction = take_optional(c, "instruction");
    s.cwd = take_optional(c, "cwd");
    s.timeout = parse_u64(take(c, "timeout", "0")).value_or(0);
    s.dry_run = take_flag(c, "dry_run");
    return s;
  }
  return Call{pos(0), take(c, "params", "{}")};
}

}  // namespace

std::variant<Cli, ParseExit> parse_cli(const std::vector<std::string>& args) {
  auto collected = collect(args);
  // Help, version and usage results pass through unchanged.
  if (auto* exit = std::get_if<ParseExit>(&collected)) return std::move(*exit);
  Collected& c = std::get<Collected>(collected);
  Cli cli{take_flag(c, "json"), take_optional(c, "out"), to_command(c)};
  return cli;
}

}  // namespace tovalen::cli

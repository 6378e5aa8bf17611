/*
 * Builds the CLI's command tree once and renders usage lines and help pages from it. The
 * positional, flag and option helpers fill an ArgDef with fixed settings per kind, make_root nests
 * them into commands, and build_cli_command keeps the result in a function-local static. help_page
 * gathers rows for commands, arguments and options, adds the global options and help rows, and
 * append_rows lays each section out in two columns aligned by character count.
 */
#include "cli/cli_grammar.h"

#include "lib/utf8.h"

namespace tovalen::cli {
namespace {

// Positional arguments are always required, never repeatable and carry no default; the help text
// may be empty.
ArgDef positional(std::string_view field, std::string_view value_name, std::string help = {}) {
  return ArgDef{field, ArgKind::Positional, {}, value_name, true, false, std::nullopt, std::move(help)};
}

// A flag has no value name, is never required and has no default, so option_spec prints it as its
// long name alone.
ArgDef flag(std::string_view field, std::string_view long_name, std::string help) {
  return ArgDef{field, ArgKind::Flag, long_name, {}, false, false, std::nullopt, std::move(help)};
}

// Unless told otherwise an option is optional, single and without default: --agent and --output of
// send pass required, --note passes repeatable, --timeout passes the default "0".
ArgDef option(std::string_view field, std::string_view long_name, std::string_view value_name, std::string help,
              std::optional<std::string_view> default_value = std::nullopt, bool required = false,
              bool repeatable = false) {
  return ArgDef{field, ArgKind::Option, long_name, value_name, required, repeatable, default_value, std::move(help)};
}

CommandDef make_root() {
  CommandDef root;
  root.name = kCommandName;
  root.about = "Tovalen —— 面向 AI 时代的万能文档预览标记层（CLI 面）";
  root.long_about =
      "Tovalen CLI —— 动作核心的命令行入口。\n"
      "\n"
      "退出码：\n"
      "  0   成功\n"
      "  1   输入错误（文件不存在、格式不支持、patch 非法）\n"
      "  2   安全拒绝（会覆盖原件、原件已变更、替换点不唯一、压缩包路径越界）\n"
      "  3   内部错误\n"
      "  64  用法错误\n"
      "\n"
      "stdout 只出结果，日志走 stderr；管道里自动输出 JSON。";

  // Built apart so that its list and extract subcommands can be pushed in before it is copied into
  // the root's list.
  CommandDef archive{"archive", "压缩包动作", {}, {}, {}};
  archive.subcommands.push_back(CommandDef{"list", "列出压缩包条目，不解包（只读）", {}, {positional("file", "FILE")}, {}});
  archive.subcommands.push_back(CommandDef{"extract",
                                           "解包到目标目录（只写目标目录，原包不动）",
                                           {},
                                           {positional("file", "FILE"), positional("dest", "DEST"),
                                            flag("overwrite", "--overwrite", "允许覆盖目标目录里的同名文件")},
                                           {}});

  // This order is the order of the Commands section in the root's help page.
  root.subcommands = {
      CommandDef{"inspect", "解析文件成结构化快照（只读）", {}, {positional("file", "FILE")}, {}},
      CommandDef{"diff", "对比两个同格式文件（只读）", {}, {positional("before", "BEFORE"), positional("after", "AFTER")}, {}},
      CommandDef{"verify", "检查文件能否被解析（只读）", {}, {positional("file", "FILE")}, {}},
      CommandDef{"formats", "列出全部支持格式及其能力（只读）", {}, {}, {}},
      CommandDef{"actions", "列出全部业务动作 —— 这就是绑定清单，可被机器检查", {}, {}, {}},
      archive,
      CommandDef{"apply",
                 "把 patch 写成带 Word 修订痕迹的**新文件**（原件永远不动）",
                 {},
                 {positional("input", "INPUT"), positional("patch", "PATCH", "patch JSON 文件路径"),
                  positional("output", "OUTPUT", "输出路径，必须不同于 input"),
                  option("author", "--author", "AUTHOR", {}, "AI Tovalen"),
                  option("audit", "--audit", "FILE", "审计记录另存一份"),
                  flag("force", "--force", "允许覆盖已存在的**输出副本**（永远不能覆盖 input）")},
                 {}},
      CommandDef{"agents", "列出可用的 AI agent 及其安装状态（只读）", {}, {}, {}},
      CommandDef{"send",
                 "把标注派给 AI agent 去改，agent 写新文件，源文件永远不动",
                 {},
                 {positional("file", "FILE", "源文件（只读）"),
                  option("agent", "--agent", "AGENT", "agent id，用 `tovalen agents` 看有哪些", std::nullopt, true),
                  option("output", "--output", "OUTPUT", "输出路径，必须不同于源文件", std::nullopt, true),
                  option("notes", "--note", "UNIT=NOTE",
                         "一条标注，格式 `unit:id=批注`，例如 --note \"paragraph:2=改得更正式\"。可重复", std::nullopt,
                         false, true),
                  option("instruction", "--instruction", "INSTRUCTION", "不针对具体单元的整体要求"),
                  option("cwd", "--cwd", "CWD", "agent 的工作目录，默认是源文件所在目录"),
                  option("timeout", "--timeout", "TIMEOUT", "超时秒数，0 表示用默认值 600", "0"),
                  flag("dry_run", "--dry-run", "只打印将要执行的命令和提示词，不真的跑")},
                 {}},
      CommandDef{"call",
                 "通用逃生口：按 action id 直接调核心，跟 MCP 走同一入口",
                 {},
                 {positional("action", "ACTION", "动作 id，例如 document.inspect"),
                  option("params", "--params", "PARAMS",
                         "参数 JSON，例如 '{\"path\":\"a.docx\"}'；--params @FILE 从文件读取，--params - 从标准输入"
                         "读取（参数里有 API key 时用这两种，别写在命令行上）",
                         "{}")},
                 {}},
  };
  return root;
}

// Pads by Unicode scalars, not bytes: "ab" at width 4 becomes "ab  "; text already as wide or
// wider is returned unchanged.
std::string pad_to(std::string text, std::size_t width) {
  const std::size_t n = utf8::count_scalars(text);
  if (n < width) text.append(width - n, ' ');
  return text;
}

// For example, --author gives "--author <AUTHOR>", while the flag --force gives just "--force".
std::string option_spec(const ArgDef& a) {
  std::string s(a.long_name);
  if (a.kind == ArgKind::Option) s += " <" + std::string(a.value_name) + ">";
  return s;
}

struct Row {
  std::string left;
  std::string right;
};

// An empty section prints nothing, not even its title; the left column is as wide as its widest
// entry, rows without right text print bare, and trailing spaces are trimmed.
void append_rows(std::string& out, std::string_view title, const std::vector<Row>& rows) {
  if (rows.empty()) return;
  std::size_t width = 0;
  for (const Row& r : rows) width = std::max(width, utf8::count_scalars(r.left));
  out += "\n";
  out += title;
  out += ":\n";
  for (const Row& r : rows) {
    std::string line = "  " + (r.right.empty() ? r.left : pad_to(r.left, width) + "  " + r.right);
    out += std::string(utf8::trim_end(line)) + "\n";
  }
}

}  // namespace

// Built on the first call only; the static's initialisation is thread-safe and the reference stays
// valid for the rest of the program.
const CommandDef& build_cli_command() {
  static const CommandDef root = make_root();
  return root;
}

const std::vector<ArgDef>& global_options() {
  static const std::vector<ArgDef> globals{
      flag("json", "--json", "强制 JSON 输出（管道里默认就是 JSON，这个开关是给 TTY 下用的）"),
      option("out", "--out", "FILE", "结果同时写一份到文件（stdout 照常输出）"),
  };
  return globals;
}

// Required options come first, then positionals, then <COMMAND> when there are subcommands; for
// send this gives "[OPTIONS] --agent <AGENT> --output <OUTPUT> <FILE>" after the path.
std::string usage_line(const CommandDef& cmd, std::string_view path) {
  std::string usage = "Usage: " + std::string(kCommandName);
  if (!path.empty()) usage += " " + std::string(path);
  usage += " [OPTIONS]";
  for (const ArgDef& a : cmd.args) {
    if (a.kind == ArgKind::Option && a.required) usage += " " + option_spec(a);
  }
  for (const ArgDef& a : cmd.args) {
    if (a.kind == ArgKind::Positional) usage += " <" + std::string(a.value_name) + ">";
  }
  if (!cmd.subcommands.empty()) usage += " <COMMAND>";
  return usage;
}

// The long form uses long_about only where it is set, which here is the root alone.
std::string help_page(const CommandDef& cmd, std::string_view path, bool long_form) {
  std::string out = (long_form && !cmd.long_about.empty()) ? cmd.long_about : cmd.about;
  out += "\n\n" + usage_line(cmd, path) + "\n";

  std::vector<Row> commands;
  for (const CommandDef& sub : cmd.subcommands) commands.push_back({std::string(sub.name), sub.about});
  // A help row is listed only for commands that have subcommands.
  if (!cmd.subcommands.empty()) commands.push_back({"help", "Print this message or the help of the given subcommand(s)"});
  append_rows(out, "Commands", commands);

  std::vector<Row> positionals;
  for (const ArgDef& a : cmd.args) {
    if (a.kind == ArgKind::Positional) positionals.push_back({"<" + std::string(a.value_name) + ">", a.help});
  }
  append_rows(out, "Arguments", positionals);

  std::vector<Row> options;
  auto add_option = [&](const ArgDef& a) {
    std::string right = a.help;
    // Defaults join the help text, with no leading space when the help is empty: --author shows
    // just "[default: AI Tovalen]".
    if (a.default_value) right += (right.empty() ? "" : " ") + std::string("[default: ") + std::string(*a.default_value) + "]";
    options.push_back({"    " + option_spec(a), right});
  };
  for (const ArgDef& a : cmd.args) {
    if (a.kind != ArgKind::Positional) add_option(a);
  }
  for (const ArgDef& a : global_options()) add_option(a);
  // An empty path means the root: only it gets the longer help hint and the version row.
  options.push_back({"-h, --help", path.empty() ? "Print help (see more with '--help')" : "Print help"});
  if (path.empty()) options.push_back({"-V, --version", "Print version"});
  append_rows(out, "Options", options);
  return out;
}

}  // namespace tovalen::cli

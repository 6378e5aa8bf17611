/*
 * Checks parse_cli from outside: a table of command lines that must stop with a ParseExit, each
 * checked for exit code, stream and a piece of its text; that the root's long and short help
 * differ; and the records built for valid lines, with their defaults, global options after the
 * subcommand, repeated notes, inline values and "--".
 */
#include "cli/cli_parse.h"

#include <gtest/gtest.h>

namespace tovalen::cli {
namespace {

// parse_cli skips its first argument as the program path, so one is put in front.
std::variant<Cli, ParseExit> parse(std::vector<std::string> args) {
  args.insert(args.begin(), "tovalen");
  return parse_cli(args);
}

TEST(ParseCli, HelpVersionAndUsageErrorsPickStreamAndCode) {
  struct Case {
    std::vector<std::string> args;
    int code;
    bool to_stderr;
    std::string contains;
  } cases[] = {
      {{"--version"}, 0, false, "tovalen 1.2.1\n"},
      {{"-V"}, 0, false, "tovalen 1.2.1\n"},
      {{"--help"}, 0, false, "Tovalen CLI —— 动作核心的命令行入口。\n\n退出码：\n  0   成功\n"},
      {{"-h"}, 0, false, "Tovalen —— 面向 AI 时代的万能文档预览标记层（CLI 面）"},
      {{"help"}, 0, false, "stdout 只出结果，日志走 stderr；管道里自动输出 JSON。"},
      {{"help", "send"}, 0, false, "把标注派给 AI agent 去改，agent 写新文件，源文件永远不动"},
      {{"help", "archive", "extract"}, 0, false, "允许覆盖目标目录里的同名文件"},
      {{"archive", "help", "list"}, 0, false, "列出压缩包条目，不解包（只读）"},
      {{"inspect", "--help"}, 0, false, "解析文件成结构化快照（只读）"},
      {{"apply", "-h"}, 0, false, "允许覆盖已存在的**输出副本**（永远不能覆盖 input）"},
      {{"send", "--help"}, 0, false, "一条标注，格式 `unit:id=批注`，例如 --note \"paragraph:2=改得更正式\"。可重复"},
      {{"call", "--help"}, 0, false, "参数 JSON，例如 '{\"path\":\"a.docx\"}'"},
      {{"call", "--help"}, 0, false, "--params @FILE"},
      {{"call", "-h"}, 0, false, "--params -"},
      {{"archive"}, 2, true, "压缩包动作"},
      {{"inspect", "-V"}, 2, true, "error:"},
      {{"inspect", "--version"}, 2, true, "error:"},
      {{"inspect"}, 2, true, "<FILE>"},
      {{"inspect", "a.docx", "b.docx"}, 2, true, "unexpected argument 'b.docx'"},
      {{"send", "a.docx", "--output", "b.docx"}, 2, true, "--agent <AGENT>"},
      {{"send", "a.docx", "--agent", "claude", "--output", "b.docx", "--timeout", "ten"}, 2, true, "ten"},
      {{"send", "a", "--agent", "c", "--output", "o", "--timeout", "-1"}, 2, true, "error:"},
      {{"send", "a", "--agent", "c", "--output", "o", "--timeout", "18446744073709551616"}, 2, true, "error:"},
      {{"inspect", "a", "--json=yes"}, 2, true, "error:"},
      {{"inspect", "a", "--out"}, 2, true, "a value is required"},
      {{"Inspect", "a"}, 2, true, "unrecognized subcommand"},
      {{"inspect", "a", "--jso"}, 2, true, "unexpected argument '--jso'"},
      {{"help", "nope"}, 2, true, "unrecognized subcommand 'nope'"},
  };
  // Each case names only a fragment of the expected text, so wording elsewhere on a page can
  // change without failing it.
  for (const Case& c : cases) {
    auto r = parse(c.args);
    // A case that yields a Cli stops the whole test here; the message shows only its first word.
    ASSERT_TRUE(std::holds_alternative<ParseExit>(r)) << c.args[0];
    const ParseExit& exit = std::get<ParseExit>(r);
    EXPECT_EQ(exit.code, c.code) << ::testing::PrintToString(c.args);
    EXPECT_EQ(exit.to_stderr, c.to_stderr) << ::testing::PrintToString(c.args);
    // On failure the whole printed text is shown next to the arguments.
    EXPECT_NE(exit.text.find(c.contains), std::string::npos) << ::testing::PrintToString(c.args) << "\n" << exit.text;
  }
}

TEST(ParseCli, RootLongAndShortHelpDiffer) {
  const std::string long_help = std::get<ParseExit>(parse({"--help"})).text;
  const std::string short_help = std::get<ParseExit>(parse({"-h"})).text;
  // The long page must not carry the short about line, and the short page must not carry the
  // exit-code section.
  EXPECT_EQ(long_help.find("Tovalen —— 面向"), std::string::npos);
  EXPECT_EQ(short_help.find("退出码"), std::string::npos);
  // The long root page must list exit code 64 in its exit-code table.
  EXPECT_NE(long_help.find("  64  用法错误\n"), std::string::npos);
}

TEST(ParseCli, RecordsWithDefaultsAndGlobalOptionsAfterTheSubcommand) {
  // No options given, so author, audit and force must come from the record's defaults.
  auto apply = parse({"apply", "a.docx", "p.json", "out.docx"});
  ASSERT_TRUE(std::holds_alternative<Cli>(apply));
  const auto& a = std::get<Apply>(std::get<Cli>(apply).command);
  EXPECT_EQ(a.author, "AI Tovalen");
  EXPECT_FALSE(a.audit);
  EXPECT_FALSE(a.force);

  // Global options are accepted after the subcommand and its positional, in either order.
  auto listed = parse({"archive", "list", "a.zip", "--out", "r.json", "--json"});
  ASSERT_TRUE(std::holds_alternative<Cli>(listed));
  EXPECT_TRUE(std::get<Cli>(listed).json);
  EXPECT_EQ(std::get<Cli>(listed).out.value_or(""), "r.json");
  EXPECT_EQ(std::get<ArchiveList>(std::get<Cli>(listed).command).file, "a.zip");

  // Mixes "--agent=claude" with split forms; the three notes must keep their order, and "z=" must
  // survive with its empty text.
  auto send = parse({"send", "a.docx", "--note", "x=1", "--agent=claude", "--note", "y", "--output", "b.docx",
                     "--note", "z=", "--timeout", "0", "--dry-run"});
  ASSERT_TRUE(std::holds_alternative<Cli>(send));
  const auto& s = std::get<Send>(std::get<Cli>(send).command);
  EXPECT_EQ(s.notes, (std::vector<std::string>{"x=1", "y", "z="}));
  EXPECT_EQ(s.agent, "claude");
  EXPECT_EQ(s.timeout, 0u);
  EXPECT_TRUE(s.dry_run);
  EXPECT_FALSE(s.instruction);

  // Without --params the record keeps "{}".
  auto call = parse({"call", "document.inspect"});
  EXPECT_EQ(std::get<Call>(std::get<Cli>(call).command).params, "{}");

  // "--" lets a file name that starts with "-" be taken as the positional.
  auto dash = parse({"inspect", "--", "-weird.txt"});
  EXPECT_EQ(std::get<Inspect>(std::get<Cli>(dash).command).file, "-weird.txt");
}

}  // namespace
}  // namespace tovalen::cli

/*
 * Checks render_text and its two helpers against exact expected strings. render collects both
 * streams into one struct, and units builds numbered unit lists so the five-unit cutoff can be
 * probed at 5 and 6. The formats test renders the real dispatch of document.formats, so its rows
 * depend on the registry behind action/dispatch.h. Column widths in the expected tables are
 * counted in scalars, the same way left pads them.
 */
#include "cli/text_render.h"

#include <gtest/gtest.h>

#include <sstream>

#include "action/dispatch.h"

namespace tovalen::cli {
namespace {

struct Rendered {
  std::string out, err;
};

Rendered render(const json& env) {
  std::ostringstream out, err;
  render_text(env, out, err);
  return {out.str(), err.str()};
}

// Labels run from 段落 1 to 段落 n, each with text t, which is what render_snapshot prints per unit.
json units(std::size_t n) {
  json list = json::array();
  for (std::size_t i = 1; i <= n; ++i) list.push_back({{"label", "段落 " + std::to_string(i)}, {"text", "t"}});
  return list;
}

TEST(TruncateForDisplay, CutsByCharactersAndJoinsLines) {
  // Exactly 60 is kept whole; 61 becomes 59 a's plus …, still 60 scalars.
  EXPECT_EQ(truncate_for_display(std::string(60, 'a'), 60), std::string(60, 'a'));
  EXPECT_EQ(truncate_for_display(std::string(61, 'a'), 60), std::string(59, 'a') + "…");
  EXPECT_EQ(truncate_for_display("中文\n第二行", 60), "中文 第二行");
  // Only \n becomes a blank, so the \r stays raw when truncate_for_display is called directly.
  EXPECT_EQ(truncate_for_display("a\r\nb", 60), "a\r b");
}

TEST(ShortenCommandArg, SixtyBytesAtMost) {
  EXPECT_EQ(shorten_command_arg(std::string(60, 'x')), std::string(60, 'x'));
  EXPECT_EQ(shorten_command_arg(std::string(61, 'x')), "<提示词，见 --json 的 prompt>");
  std::string chinese;
  // 21 × 3 bytes = 63 bytes, over 60, though the text is only 21 characters.
  for (int i = 0; i < 21; ++i) chinese += "中";
  EXPECT_EQ(shorten_command_arg(chinese), "<提示词，见 --json 的 prompt>");
}

TEST(RenderText, SnapshotShowsFiveUnitsAndTheRest) {
  json env = {{"ok", true}, {"action_id", "document.inspect"}, {"format", "docx"}, {"summary", {{"b", 1}, {"a", 2}}}};
  env["units"] = units(5);
  // The summary line expects a before b, whatever order the initializer used.
  EXPECT_EQ(render(env).out,
            "格式：docx\n摘要：{\"a\":2,\"b\":1}\n单元：5 个\n  段落 1 t\n  段落 2 t\n  段落 3 t\n  段落 4 t\n  段落 5 t\n");
  env["units"] = units(6);
  EXPECT_NE(render(env).out.find("  …还有 1 个（用 --json 看全部）\n"), std::string::npos);
  env["action_id"] = "document.verify";
  // A units value that is not an array drops the count and unit lines, leaving only format and
  // summary.
  env["units"] = 6;
  EXPECT_EQ(render(env).out, "格式：docx\n摘要：{\"a\":2,\"b\":1}\n");
}

TEST(RenderText, FormatsTableFromTheRealRegistry) {
  const std::string out = render(dispatch("document.formats", json::object())).out;
  // 格式 is padded to 18 scalars, then a blank, 扩展名 padded to 24, another blank, then 能力.
  EXPECT_EQ(out.substr(0, out.find('\n')), "格式                 扩展名                      能力");
  // The extension list is cut to 23 scalars plus …, which fills the 24-wide column.
  EXPECT_NE(out.find("archive-external   rar 7z tar gz tgz bz2 x… 解析 解包(需7z)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("docx               docx                     解析 对比 改写 标注\n"), std::string::npos) << out;
  EXPECT_NE(out.find("image              png jpg jpeg gif webp s… 标注\n"), std::string::npos) << out;
}

TEST(RenderText, ArchiveDiffAgentsDispatchAndAudit) {
  json entries = json::array();
  for (int i = 0; i < 51; ++i) entries.push_back({{"format", "text"}, {"bytes", 1234}, {"path", "a.txt"}});
  const std::string listing = render({{"ok", true}, {"action_id", "archive.list"}, {"count", 51}, {"entries", entries}}).out;
  EXPECT_EQ(listing.substr(0, listing.find('\n')), "共 51 条");
  // 51 entries yield 51 line feeds: the count line plus only 50 entry lines.
  EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 51);
  // text is padded to 10, then a blank, then 1234 right-aligned in 10 (six blanks), then two
  // blanks before the path.
  EXPECT_NE(listing.find("  text             1234  a.txt\n"), std::string::npos);

  const json diff = {{"ok", true},
                     {"action_id", "document.diff"},
                     {"summary", {{"changedUnits", 1}}},
                     {"changes", {{{"kind", "modified"}, {"label", "段落 2"}, {"before", "old"}, {"after", "new"}}}}};
  EXPECT_EQ(render(diff).out, "变化：1 处\n  [modified] 段落 2\n    - old\n    + new\n");

  const json agents = {{"ok", true},
                       {"action_id", "agent.catalog"},
                       {"agents", {{{"id", "claude"}, {"label", "Claude Code"}, {"installed", false}, {"permissionNote", "p"}}}}};
  // claude is padded to 10 and Claude Code (11 scalars) to 14; the permission line is indented by
  // 11 blanks.
  EXPECT_EQ(render(agents).out, "claude     Claude Code    未安装\n           权限：p\n");

  json report = {{"ok", true}, {"action_id", "agent.dispatch"}, {"agent", "codex"}, {"label", "Codex CLI"},
                 {"permissionNote", "n"}, {"cwd", "/w"}, {"command", {"codex", std::string(70, 'x')}},
                 {"exitCode", nullptr}, {"durationMs", nullptr}, {"output", "/o.docx"}};
  // With exitCode and durationMs both null, this is a dry run. The 70-byte prompt argument is
  // replaced by the placeholder.
  EXPECT_EQ(render(report).out,
            "agent：Codex CLI（codex）\n权限：n\n工作目录：/w\n命令：codex <提示词，见 --json 的 prompt>\n（dry-run，什么都没跑）\n");
  // Setting durationMs alone marks the run as done. exitCode still prints as null, and the absent
  // outputExists gives the ❌ line.
  report["durationMs"] = 1000;
  report["timedOut"] = true;
  EXPECT_NE(render(report).out.find("退出码 null，耗时 1000 ms，已超时被终止\n❌ 产物没生成：/o.docx\n"), std::string::npos);

  const json audit = {{"ok", true}, {"action_id", "document.apply-track-changes"}, {"output", {{"path", "/o.docx"}}},
                      {"applied", {1, 2}}, {"author", "AI Tovalen"}, {"rollback", "删除 /o.docx"}};
  EXPECT_EQ(render(audit).out, "已写出：/o.docx\n修订 2 处，作者 AI Tovalen\n回滚：删除 /o.docx\n");
}

TEST(RenderText, FailuresAndJsonFallback) {
  // With no details, nothing goes to err.
  const Rendered plain = render({{"ok", false}, {"error", {{"class", "refused"}, {"code", "output_exists"}, {"message", "m"}}}});
  EXPECT_EQ(plain.out, "已拒绝（output_exists）：m\n");
  EXPECT_EQ(plain.err, "");
  const Rendered detailed = render({{"ok", false}, {"error", {{"code", "c"}, {"details", {{"path", "/x"}}}}}});
  // A missing class reads as an internal error, and a missing message leaves the line ending at
  // the colon.
  EXPECT_EQ(detailed.out, "内部错误（c）：\n");
  EXPECT_EQ(detailed.err, "详情：{\"path\":\"/x\"}\n");
  const json review = {{"ok", true}, {"action_id", "review.check"}, {"issues", json::array()}};
  // review.check has no renderer of its own, so the expected output is the envelope dumped with an
  // indent of 2.
  EXPECT_EQ(render(review).out, review.dump(2) + "\n");
}

}  // namespace
}  // namespace tovalen::cli

// The console face run as a real process: streams, exit codes and result copies.
#include <gtest/gtest.h>

#include <filesystem>

#include "lib/json_text.h"
#include "subprocess_test_util.h"
#include "testing/temp_dir.h"

namespace tovalen {
namespace {

using testing::read_file;
using testing::run_tovalen;
using testing::TempDir;

// Each test gets a fresh folder holding a two-block Markdown file and a one-byte .doc that the
// console refuses as a legacy binary format.
class ConsoleRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("notes.md", "# Intro\nhello\n\nsecond\n");
    dir_.write("old.doc", "x");
  }
  TempDir dir_;
};

// Exit code 0 is success, 1 a failed call and 2 a refusal; the error code is compared only for
// cases that expect one.
TEST_F(ConsoleRun, PipedOutputIsJsonAndExitCodesFollowTheClass) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string error_code;  // empty for success
  } cases[] = {
      {{"inspect", "notes.md"}, 0, ""},
      {{"verify", "notes.md"}, 0, ""},
      {{"diff", "notes.md", "notes.md"}, 0, ""},
      {{"formats"}, 0, ""},
      {{"inspect", "missing.md"}, 1, "file_not_found"},
      {{"inspect", "old.doc"}, 2, "legacy_binary_format"},
      {{"call", "x.y"}, 1, "unknown_action"},
      {{"call", "document.inspect"}, 1, "missing_param"},
      {{"call", "document.inspect", "--params", "[1,2]"}, 1, "missing_param"},
  };
  for (const Case& c : cases) {
    const auto ran = run_tovalen(c.args, dir_.path());
    EXPECT_EQ(ran.code, c.code) << ::testing::PrintToString(c.args) << ran.err;
    // With output piped, every case, failing or not, prints a JSON envelope that ends with a
    // newline.
    auto env = parse_json(ran.out);
    ASSERT_TRUE(env) << ran.out;
    EXPECT_EQ(ran.out.back(), '\n');
    if (!c.error_code.empty()) {
      EXPECT_EQ((*env)["error"]["code"], c.error_code);
    }
    // The printed text is the pretty form with keys in ascending order.
    EXPECT_EQ(ran.out, env->dump(2) + "\n");
  }
}

TEST_F(ConsoleRun, LocalActionListing) {
  // Both spellings give the same listing and run without a working folder.
  for (const auto& args : {std::vector<std::string>{"actions"}, std::vector<std::string>{"call", "__local.actions"}}) {
    const auto ran = run_tovalen(args);
    ASSERT_EQ(ran.code, 0);
    auto env = parse_json(ran.out);
    ASSERT_TRUE(env);
    EXPECT_FALSE(env->contains("tool"));
    // The first entry's text shows its keys in ascending order, description before id.
    ASSERT_EQ((*env)["actions"].size(), 12u);
    EXPECT_EQ((*env)["actions"][0].dump(),
              R"({"description":"解析本地文件成与原件哈希绑定的 ShadowDoc 语义投影（只读）","id":"document.inspect"})");
  }
}

// The console's own argument errors exit 64, print nothing on standard output and write none of
// the requested copies.
TEST_F(ConsoleRun, OwnArgumentErrorsExit64WithoutOutputOrCopies) {
  // The value of --params is cut-off JSON, so it fails while the arguments are read.
  const auto bad_params = run_tovalen({"call", "document.inspect", "--params", "{\"path\":", "--out", "o/r.json"}, dir_.path());
  EXPECT_EQ(bad_params.code, 64);
  EXPECT_EQ(bad_params.out, "");
  EXPECT_EQ(bad_params.err.rfind("--params 不是合法 JSON：", 0), 0u) << bad_params.err;

  const auto no_patch = run_tovalen({"apply", "in.docx", "nope.json", "out.docx", "--out", "r.json", "--audit", "a.json"},
                                    dir_.path());
  EXPECT_EQ(no_patch.code, 64);
  EXPECT_EQ(no_patch.out, "");
  EXPECT_EQ(no_patch.err.rfind("读不到 patch 文件 nope.json：", 0), 0u) << no_patch.err;
  // The missing patch stops the run before the --out and --audit copies are written.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "r.json"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "a.json"));

  dir_.write("bad.json", "{oops");
  const auto bad_patch = run_tovalen({"apply", "in.docx", "bad.json", "out.docx"}, dir_.path());
  EXPECT_EQ(bad_patch.code, 64);
  EXPECT_EQ(bad_patch.err.rfind("patch 不是合法 JSON：", 0), 0u) << bad_patch.err;
}

// "--params -" and "--params @FILE" keep parameters (an API key above all) off the command line.
TEST_F(ConsoleRun, ParamsFromStandardInputOrAFile) {
  dir_.write("p.json", R"({"path":"notes.md"})");
  dir_.write("bad.json", "{\"path\":");
  dir_.write("review.json", R"({"service":{"provider":"p","model":"m","endpoint":"https://ai.example/v1",
                                "apiKey":"sk-from-file"},"path":"notes.md","requirement":"r"})");
  std::filesystem::create_directory(dir_ / "folder");
  struct Case {
    std::vector<std::string> args;
    std::string input;  // standard input: a file of the case folder, or /dev/null
    int code;
    std::string result;  // the error code of the envelope, "" for a result; or the start of the message on stderr
  } cases[] = {
      {{"call", "document.inspect", "--params", "-"}, "p.json", 0, ""},
      {{"call", "document.inspect", "--params", "@p.json"}, "", 0, ""},
      {{"call", "document.inspect", "--params=@p.json"}, "", 0, ""},
      {{"call", "review.check", "--params", "@review.json"}, "", 2, "cloud_consent_required"},
      {{"call", "document.inspect", "--params", "-"}, "", 64, "--params 不是合法 JSON："},
      {{"call", "document.inspect", "--params", "-"}, "bad.json", 64, "--params 不是合法 JSON："},
      {{"call", "document.inspect", "--params", "-"}, "folder", 64, "读不到标准输入中的 --params：Is a directory"},
      {{"call", "document.inspect", "--params", "@bad.json"}, "", 64, "--params 不是合法 JSON："},
      {{"call", "document.inspect", "--params", "@missing.json", "--out", "r.json"}, "", 64,
       "读不到 --params 文件 missing.json：No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args) + " < " + c.input);
    // False keeps standard output piped, so results are JSON envelopes; a case without input gets
    // no file of the folder on standard input.
    const auto ran = run_tovalen(c.args, dir_.path(), false, c.input.empty() ? "" : dir_ / c.input);
    EXPECT_EQ(ran.code, c.code) << ran.err;
    // For exit 64 the expected text is a prefix of stderr; rfind(x, 0) == 0 tests for that prefix.
    if (c.code == 64) {
      EXPECT_EQ(ran.out, "");
      EXPECT_EQ(ran.err.rfind(c.result, 0), 0u) << ran.err;
      continue;
    }
    auto env = parse_json(ran.out);
    ASSERT_TRUE(env) << ran.out;
    // A successful envelope has no error member, so the lookup gives "" and one comparison covers
    // results and failures alike.
    EXPECT_EQ(env->value("error", json::object()).value("code", ""), c.result);
  }
  // The failed --params read in the last case left no copy behind.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "r.json"));
}

TEST_F(ConsoleRun, UsageHelpAndVersionStreams) {
  const auto version = run_tovalen({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, "tovalen 1.2.1\n");
  // An action without its file is a usage error: exit 2 with the text only on standard error.
  const auto usage = run_tovalen({"inspect"});
  EXPECT_EQ(usage.code, 2);
  EXPECT_EQ(usage.out, "");
  EXPECT_NE(usage.err, "");
  const auto archive = run_tovalen({"archive"});
  EXPECT_EQ(archive.code, 2);
  EXPECT_EQ(archive.out, "");
  EXPECT_NE(archive.err.find("压缩包动作"), std::string::npos);
  // Help goes to standard output and exits 0.
  const auto help = run_tovalen({"help", "send"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("--dry-run"), std::string::npos);
}

// Copies named by --out create their folders and match standard output byte for byte.
TEST_F(ConsoleRun, OutCopiesCreateFoldersAndFailuresAreReportedOnly) {
  const auto copied = run_tovalen({"inspect", "notes.md", "--out", "deep/er/r.json"}, dir_.path());
  EXPECT_EQ(copied.code, 0);
  EXPECT_EQ(read_file(dir_ / "deep/er/r.json"), copied.out);

  // A failed call still leaves its envelope in the copy.
  const auto failed = run_tovalen({"inspect", "missing.md", "--out", "fail.json"}, dir_.path());
  EXPECT_EQ(failed.code, 1);
  EXPECT_EQ(read_file(dir_ / "fail.json"), failed.out);

  // notes.md is a file, so its folder cannot be made; the call still exits 0 and prints its
  // result, and the failure only appears on stderr.
  const auto unwritable = run_tovalen({"inspect", "notes.md", "--out", "notes.md/x.json"}, dir_.path());
  EXPECT_EQ(unwritable.code, 0);
  EXPECT_EQ(unwritable.err.rfind("写入 notes.md/x.json 失败：", 0), 0u) << unwritable.err;
  EXPECT_NE(unwritable.out, "");
}

TEST_F(ConsoleRun, TerminalGetsChineseTextUnlessJsonIsAsked) {
  // True gives the run a terminal as standard output, so it prints Chinese text instead of JSON.
  const auto text = run_tovalen({"inspect", "notes.md"}, dir_.path(), true);
  EXPECT_EQ(text.code, 0);
  // The summary counts follow from the fixture: "# Intro\nhello\n\nsecond\n" is 7+1+5+1+1+6+1 = 22
  // characters in four lines and two blocks.
  EXPECT_EQ(text.out,
            "格式：text\n摘要：{\"blocks\":2,\"chars\":22,\"lines\":4,\"maxBlockChars\":4000}\n单元：2 个\n"
            "  文本块 1 · Intro # Intro hello\n  文本块 2 second\n");

  const auto json_forced = run_tovalen({"inspect", "notes.md", "--json"}, dir_.path(), true);
  EXPECT_TRUE(parse_json(json_forced.out)) << json_forced.out;

  // On a terminal the refusal's message goes to standard output and its details to standard error,
  // with exit 2.
  const auto refused = run_tovalen({"inspect", "old.doc"}, dir_.path(), true);
  EXPECT_EQ(refused.code, 2);
  EXPECT_EQ(refused.out.rfind("已拒绝（legacy_binary_format）：旧版 .doc 是二进制格式", 0), 0u) << refused.out;
  EXPECT_EQ(refused.err, "详情：{\"extension\":\"doc\"}\n");
}

// A path is bytes: a name that is not UTF-8 is looked for as it is and shown in display form;
// only an argument that must be text is refused, as the console's own argument error.
TEST_F(ConsoleRun, ArgumentsThatAreNotUnicodeArePathsOrArgumentErrors) {
  // A byte 0xFF is not UTF-8; the file is looked for under that name, and its path is shown with
  // U+FFFD in its place.
  const auto missing = run_tovalen({"inspect", "bad\xFF.md"}, dir_.path());
  EXPECT_EQ(missing.code, 1) << missing.err;
  auto env = parse_json(missing.out);
  ASSERT_TRUE(env) << missing.out;
  EXPECT_EQ((*env)["error"]["details"]["path"], dir_ / "bad\uFFFD.md");

  // An action name must be text, so the same byte there is an argument error with exit 64.
  const auto action = run_tovalen({"call", "document.\xFF"}, dir_.path());
  EXPECT_EQ(action.code, 64);
  EXPECT_EQ(action.out, "");
  EXPECT_EQ(action.err, "命令行参数不是有效的 Unicode 文本：ACTION document.\uFFFD\n");
}

TEST_F(ConsoleRun, TerminalShowsControlCharactersOfDocumentsAsEscapes) {
  // Terminal escape sequences, a BEL and the C1 control U+009B written as UTF-8, all inside the
  // document's text.
  dir_.write("hostile.txt", "\x1b]0;retitled\x07\x1b[2Jhidden\xc2\x9b" "8m tail\n");
  const auto text = run_tovalen({"inspect", "hostile.txt"}, dir_.path(), true);
  EXPECT_EQ(text.code, 0);
  // No raw ESC reaches the terminal; each control character appears as a \x escape.
  EXPECT_EQ(text.out.find('\x1b'), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("\\x1b]0;retitled\\x07\\x1b[2Jhidden\\x9b8m tail"), std::string::npos) << text.out;

  const auto piped = run_tovalen({"inspect", "hostile.txt"}, dir_.path());
  EXPECT_NE(piped.out.find("\\u001b]0;retitled"), std::string::npos) << piped.out;
}

}  // namespace
}  // namespace tovalen

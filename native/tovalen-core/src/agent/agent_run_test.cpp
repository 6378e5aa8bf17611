#include "agent/agent_run.h"

#include <functional>
#include <regex>

#include <gtest/gtest.h>

#include "action/dispatch.h"
#include "agent/agent_test_fixture.h"

namespace tovalen {
namespace {

namespace fs = std::filesystem;
using testing::file_sha256;
using testing::read_file;

constexpr const char* kSourceText = "first block\n\nsecond block\n";

class AgentRun : public testing::FakeAgentFixture {
 protected:
  void SetUp() override {
    FakeAgentFixture::SetUp();
    testing::write_file(source(), kSourceText);
    env_.set("FAKE_AGENT_SOURCE", source().string());
    env_.set("FAKE_AGENT_OUTPUT", output().string());
  }

  fs::path source() const { return docs() / "doc.txt"; }
  fs::path output() const { return docs() / "out.txt"; }

  json params(const char* agent = "claude") const {
    return {{"agent", agent}, {"source", source().string()}, {"output", output().string()}, {"timeoutSecs", 3}};
  }

  std::string state_file(const char* name) const { return read_file(state() / name); }

  // Every process whose id the fake agent left in `names` must be gone.
  void expect_processes_gone(std::initializer_list<const char*> names) const {
    for (const char* name : names) {
      std::string pid = state_file(name);
      ASSERT_FALSE(pid.empty()) << name << " was not recorded";
      pid.pop_back();
      EXPECT_TRUE(testing::process_gone(pid)) << name << " " << pid << " still runs";
    }
  }
};

// ---- Checks made before anything is started or created ----

TEST_F(AgentRun, RefusalsBeforeTheRunInTheirOrder) {
  const std::string src = source().string(), out = output().string();
  const std::string hash = file_sha256(source());
  std::string upper = hash;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string missing = (docs() / "missing.txt").string();
  testing::write_file(docs() / "existing.txt", "keep me");
  const std::string existing = (docs() / "existing.txt").string();

  struct Case {
    const char* what;
    json params;
    const char* code;
    ErrorClass cls;
    std::string message;
    json details;  // null: no details
  };
  const std::vector<Case> cases = {
      {"agent ids are case-sensitive, checked before the source",
       {{"agent", "Claude"}, {"source", missing}, {"output", out}}, "unknown_agent", ErrorClass::Input,
       "不认识的 agent：Claude", {{"known", {"claude", "codex"}}}},
      {"a missing source", {{"agent", "claude"}, {"source", missing}, {"output", out}}, "file_not_found",
       ErrorClass::Input, "文件不存在：" + missing, {{"path", missing}}},
      {"an upper-case hash is stale, checked before the output",
       {{"agent", "claude"}, {"source", src}, {"output", existing}, {"expectedSourceSha256", upper}}, "stale_shadow",
       ErrorClass::Refused, "源文件在预览/标注之后已经改变；旧影文档和标注不能继续派发。请重新打开文件确认。",
       {{"path", src}, {"expectedSha256", upper}, {"actualSha256", hash}}},
      {"the source itself, written differently, before output_exists",
       {{"agent", "claude"}, {"source", src}, {"output", (docs() / "." / "sub" / ".." / "doc.txt").string()}},
       "output_would_overwrite_input", ErrorClass::Refused,
       "派发目标不能是源文件本身。Tovalen 的规矩是 agent 写新文件，源文件永远不动。", {{"path", src}}},
      {"an existing output file", {{"agent", "claude"}, {"source", src}, {"output", existing}}, "output_exists",
       ErrorClass::Refused, "输出文件已存在：" + existing + "。请选择新的产物路径，Tovalen 不覆盖旧版本。",
       {{"path", existing}}},
      {"an existing directory", {{"agent", "claude"}, {"source", src}, {"output", docs().string()}}, "output_exists",
       ErrorClass::Refused, "输出文件已存在：" + docs().string() + "。请选择新的产物路径，Tovalen 不覆盖旧版本。",
       {{"path", docs().string()}}},
      {"an output in a missing folder",
       {{"agent", "claude"}, {"source", src}, {"output", (docs() / "missing" / "out.txt").string()}},
       "output_parent_missing", ErrorClass::Input, "输出目录不存在：" + (docs() / "missing").string(), nullptr},
      {"a real run of an agent that is not on PATH", {{"agent", "codex"}, {"source", src}, {"output", out}},
       "agent_not_installed", ErrorClass::Input, "找不到 Codex CLI（命令 `codex`）。装好并确保它在 PATH 里再试。",
       {{"agent", "codex"}, {"program", "codex"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const json env = dispatch("agent.dispatch", c.params);
    ASSERT_EQ(env["ok"], false) << env.dump();
    EXPECT_EQ(env["error"]["code"], c.code);
    EXPECT_EQ(env["error"]["class"], error_class_name(c.cls));
    EXPECT_EQ(env["error"]["message"], c.message);
    if (c.details.is_null()) {
      EXPECT_FALSE(env["error"].contains("details"));
    } else {
      EXPECT_EQ(env["error"]["details"], c.details);
    }
    EXPECT_EQ(file_sha256(source()), hash);
    EXPECT_EQ(read_file(existing), "keep me");
    EXPECT_FALSE(fs::exists(output()));
    EXPECT_TRUE(work_dirs_left().empty());
  }
}

// ---- Dry runs: prepared, reported, nothing started ----

TEST_F(AgentRun, DryRunReportsWithoutLookingTheAgentUp) {
  json p = params();
  p["dryRun"] = true;
  p["expectedSourceSha256"] = file_sha256(source());
  p["instruction"] = "  整体改正式  ";
  p["annotations"] = {{{"unitId", "document:2"}, {"note", "改这段"}},
                      {{"unitId", "document:9"}, {"note", "没有这个单元"}},
                      {{"unitId", "document:1"}, {"unitText", "调用方看到的"}, {"note", "用给的原文"}}};
  const json env = dispatch("agent.dispatch", p);
  ASSERT_EQ(env["ok"], true) << env.dump();
  for (const char* key : {"exitCode", "durationMs", "stdoutTail", "stderrTail"}) EXPECT_TRUE(env[key].is_null()) << key;
  EXPECT_EQ(env["timedOut"], false);
  EXPECT_EQ(env["outputExists"], false);
  EXPECT_EQ(env["agent"], "claude");
  EXPECT_EQ(env["label"], "Claude Code");
  EXPECT_EQ(env["command"], json({"claude", "-p", "--permission-mode", "acceptEdits", "<提示词经 stdin 传入>"}));
  EXPECT_EQ(env["source"], source().string());
  EXPECT_EQ(env["output"], output().string());

  const std::string cwd = env["cwd"];
  EXPECT_TRUE(std::regex_match(cwd, std::regex(tmp().string() + "/tovalen-agent-[0-9]+-[0-9]+"))) << cwd;
  EXPECT_FALSE(fs::exists(cwd));
  EXPECT_TRUE(work_dirs_left().empty());

  const std::string prompt = env["prompt"];
  for (const std::string& expected :
       {"源文件（只读，绝对不要修改它）：" + cwd + "/SOURCE-doc.txt\n",
        "输出文件（把改好的完整文档写到这里，不存在就创建）：" + cwd + "/OUTPUT-out.txt\n", std::string("整体要求：整体改正式\n"),
        std::string("【标注 1】 位置 document:2\n  原文：second block\n  要求：改这段\n"),
        std::string("【标注 2】 位置 document:9\n  要求：没有这个单元\n"),
        std::string("【标注 3】 位置 document:1\n  原文：调用方看到的\n  要求：用给的原文\n")}) {
    EXPECT_NE(prompt.find(expected), std::string::npos) << expected;
  }
  EXPECT_EQ(prompt.find(source().string()), std::string::npos) << "the real source path must not reach the agent";
}

TEST_F(AgentRun, DryRunOfASourceThatCannotBeInspected) {
  testing::write_file(docs() / "pic.png", "not really a picture");
  json p = params();
  p["source"] = (docs() / "pic.png").string();
  p["dryRun"] = true;
  p["annotations"] = {{{"unitId", "page:1"}, {"note", "n"}}};
  const json env = dispatch("agent.dispatch", p);
  ASSERT_EQ(env["ok"], true) << env.dump();
  EXPECT_EQ(env["prompt"].get<std::string>().find("原文"), std::string::npos);
  EXPECT_NE(env["prompt"].get<std::string>().find("/SOURCE-pic.png\n"), std::string::npos);
}

TEST_F(AgentRun, RelativeOutputIsReportedAbsoluteAndNormalized) {
  json p = params();
  p["dryRun"] = true;
  p["output"] = "./no-such-folder/.././tovalen-agent-relative-out.txt";
  const json env = dispatch("agent.dispatch", p);
  ASSERT_EQ(env["ok"], true) << env.dump();
  EXPECT_EQ(env["output"], (fs::current_path() / "tovalen-agent-relative-out.txt").string());
}

// ---- Real runs of the fake agent, one row per outcome ----

class FakeAgentOutcome;

struct AgentRunCase {
  const char* name;
  const char* mode;
  const char* agent = "claude";
  std::size_t instruction_bytes = 0;
  int timeout = 3;
  fs::perms fake_perms = fs::perms(0755);
  const char* fake_script = nullptr;  // none: the fake agent
  json extra_params = json::object();
  // Run before the call: files and variables the row's agent needs.
  std::function<void(FakeAgentOutcome& test)> setup = nullptr;
  // A failure: its code and class. Otherwise a report with these fields.
  const char* error_code = nullptr;
  ErrorClass error_class = ErrorClass::Input;
  std::optional<std::string> message = std::nullopt;
  json exit_code = nullptr;
  bool timed_out = false;
  bool output_exists = false;
  std::optional<std::string> stdout_tail = std::nullopt;
  std::optional<std::string> stderr_tail = std::nullopt;
  bool changes_source = false;
  std::function<void(const json& env, const FakeAgentOutcome& test)> extra = nullptr;
};

// Names the row in failure messages instead of dumping its bytes.
void PrintTo(const AgentRunCase& outcome, std::ostream* os) { *os << outcome.name; }

class FakeAgentOutcome : public AgentRun, public ::testing::WithParamInterface<AgentRunCase> {
 public:
  using AgentRun::expect_processes_gone;
  using AgentRun::output;
  using AgentRun::source;
  using AgentRun::state_file;
  using FakeAgentFixture::bin;
  using FakeAgentFixture::docs;

  void set_env(const std::string& name, const std::string& value) { env_.set(name, value); }
};

// The source made read-only: nothing the run does may give it its write permission back.
void make_source_read_only(FakeAgentOutcome& t) { fs::permissions(t.source(), fs::perms(0444)); }

void expect_source_still_read_only(const json&, const FakeAgentOutcome& t) {
  EXPECT_EQ(fs::symlink_status(t.source()).type(), fs::file_type::regular);
  EXPECT_EQ(fs::status(t.source()).permissions(), fs::perms(0444));
}

// The agent's output is to stand for docs/secret.txt, a file it was never given.
void link_output_to_a_secret(FakeAgentOutcome& t) {
  testing::write_file(t.docs() / "secret.txt", "a file outside the work directory\n");
  t.set_env("FAKE_AGENT_LINK_TO", (t.docs() / "secret.txt").string());
}

constexpr const char* kOutputInvalid = "Agent 的输出不是工作目录里的普通文件（可能是指向别处的链接），已拒绝发布本次结果。";

void expect_written(const json& env, const FakeAgentOutcome& t, const char* args) {
  const std::string cwd = env["cwd"];
  EXPECT_EQ(read_file(t.output()), std::string(kSourceText) + "edited\n");
  EXPECT_EQ(t.state_file("order"), env["prompt"]) << "the agent received the whole work order";
  EXPECT_EQ(t.state_file("args"), args);
  EXPECT_EQ(t.state_file("cwd"), cwd + "\n");
  EXPECT_EQ(t.state_file("dir-mode"), "700\n");
  EXPECT_EQ(t.state_file("copy-mode"), "444\n");
  EXPECT_EQ(env["stdoutTail"], "DONE " + cwd + "/OUTPUT-out.txt\n");
  EXPECT_EQ(env["stderrTail"], "working\n");
}

const AgentRunCase kOutcomes[] = {
    {.name = "claude_writes_the_output",
     .mode = "write",
     .exit_code = 0,
     .output_exists = true,
     .extra = [](const json& env, const FakeAgentOutcome& t) {
       expect_written(env, t, "-p\n--permission-mode\nacceptEdits\n");
     }},
    {.name = "codex_writes_the_output",
     .mode = "write",
     .agent = "codex",
     .exit_code = 0,
     .output_exists = true,
     .extra = [](const json& env, const FakeAgentOutcome& t) {
       expect_written(env, t, "exec\n--sandbox\nworkspace-write\n--skip-git-repo-check\n-\n");
     }},
    {.name = "exit_0_without_output",
     .mode = "silent",
     .exit_code = 0,
     .stdout_tail = "",
     .stderr_tail = ""},
    {.name = "dry_run_given_as_text_runs", .mode = "silent", .extra_params = {{"dryRun", "true"}}, .exit_code = 0},
    {.name = "exit_3_with_output", .mode = "fail3", .exit_code = 3, .stdout_tail = "partial\n", .stderr_tail = "boom\n"},
    {.name = "exit_3_without_output", .mode = "fail3-silent", .exit_code = 3, .stdout_tail = "", .stderr_tail = ""},
    {.name = "sleeps_past_the_limit_with_a_child_and_a_setsid_grandchild",
     .mode = "hang",
     .timeout = 1,
     .timed_out = true,
     .stdout_tail = "started\n",
     .extra = [](const json&, const FakeAgentOutcome& t) {
       t.expect_processes_gone({"agent.pid", "child.pid", "grandchild.pid"});
     }},
    {.name = "never_reads_a_large_order",
     .mode = "ignore-order",
     .instruction_bytes = 256 * 1024,
     .timeout = 1,
     .timed_out = true,
     .extra = [](const json&, const FakeAgentOutcome& t) { t.expect_processes_gone({"agent.pid"}); }},
    {.name = "prints_a_lot_before_reading_a_large_order",
     .mode = "flood-first",
     .instruction_bytes = 256 * 1024,
     .exit_code = 0,
     .output_exists = true,
     .stdout_tail = "…（已截断前 196608 字节）\n" + std::string(8192, 'x')},
    {.name = "long_output_cut_at_a_character_with_invalid_bytes",
     .mode = "big-output",
     .exit_code = 0,
     .stdout_tail = "…（已截断前 102403 字节）\n\xEF\xBF\xBD" + std::string(8187, 'b'),
     .stderr_tail = "err\xEF\xBF\xBD\n"},
    {.name = "makes_its_copy_writable_and_changes_it",
     .mode = "writable-copy",
     .error_code = "agent_modified_input_copy",
     .error_class = ErrorClass::Refused,
     .message = "Agent 试图修改输入文件，已隔离并丢弃本次结果；真实源文件没有变化。"},
    {.name = "changes_the_real_source",
     .mode = "change-source",
     .error_code = "source_changed_during_dispatch",
     .error_class = ErrorClass::Refused,
     .message = "Agent 执行期间源文件已变更或消失，已丢弃本次结果；请重新打开文件后再派发。",
     .changes_source = true,
     .extra = [](const json& env, const FakeAgentOutcome& t) {
       const std::string changed = std::string(kSourceText) + "changed meanwhile\n";
       EXPECT_EQ(read_file(t.source()), changed);
       EXPECT_EQ(env["error"]["details"], json({{"path", t.source().string()},
                                                {"expectedSha256", sha256_hex(kSourceText)},
                                                {"actualSha256", sha256_hex(changed)}}));
     }},
    {.name = "deletes_the_real_source",
     .mode = "delete-source",
     .error_code = "source_changed_during_dispatch",
     .error_class = ErrorClass::Refused,
     .changes_source = true,
     .extra = [](const json& env, const FakeAgentOutcome& t) {
       EXPECT_EQ(env["error"]["details"], json({{"path", t.source().string()},
                                                {"expectedSha256", sha256_hex(kSourceText)},
                                                {"actualSha256", nullptr}}));
     }},
    {.name = "someone_creates_the_output_meanwhile",
     .mode = "create-output",
     .error_code = "output_exists",
     .error_class = ErrorClass::Refused,
     .extra = [](const json& env, const FakeAgentOutcome& t) {
       EXPECT_EQ(env["error"]["message"], "输出文件已存在：" + t.output().string());
       EXPECT_FALSE(env["error"].contains("details"));
       EXPECT_EQ(read_file(t.output()), "someone else's file\n");
     }},
    {.name = "closes_standard_input_early",
     .mode = "close-stdin",
     .instruction_bytes = 256 * 1024,
     .error_code = "agent_stdin_failed",
     .error_class = ErrorClass::Internal,
     .message = "向 Agent 发送工单失败：Broken pipe",
     .extra = [](const json&, const FakeAgentOutcome& t) { t.expect_processes_gone({"agent.pid"}); }},
    {.name = "not_executable",
     .mode = "write",
     .fake_perms = fs::perms(0644),
     .error_code = "agent_not_installed",
     .error_class = ErrorClass::Input,
     .message = "找不到 Claude Code（命令 `claude`）。装好并确保它在 PATH 里再试。"},
    {.name = "cannot_be_started",
     .mode = "write",
     .fake_script = "#!/nonexistent/interpreter\n",
     .error_code = "agent_spawn_failed",
     .error_class = ErrorClass::Internal,
     .extra = [](const json& env, const FakeAgentOutcome& t) {
       EXPECT_EQ(env["error"]["message"], (t.bin() / "claude").string() + "：No such file or directory");
     }},
    // ---- Links and other stand-ins the agent leaves at the names it was given ----
    {.name = "replaces_its_copy_by_a_link_to_the_read_only_source",
     .mode = "link-copy",
     .setup = make_source_read_only,
     .error_code = "agent_modified_input_copy",
     .error_class = ErrorClass::Refused,
     .extra = expect_source_still_read_only},
    {.name = "replaces_its_copy_by_a_hard_link_to_the_read_only_source",
     .mode = "hard-link-copy",
     .setup = make_source_read_only,
     .exit_code = 0,
     .output_exists = true,
     .extra = expect_source_still_read_only},
    {.name = "replaces_its_copy_by_a_named_pipe",
     .mode = "fifo-copy",
     .error_code = "agent_modified_input_copy",
     .error_class = ErrorClass::Refused},
    {.name = "links_its_output_to_a_file_elsewhere",
     .mode = "link-output",
     .setup = link_output_to_a_secret,
     .error_code = "agent_output_invalid",
     .error_class = ErrorClass::Refused,
     .message = kOutputInvalid},
    {.name = "hard_links_its_output_to_a_file_elsewhere",
     .mode = "hard-link-output",
     .setup = link_output_to_a_secret,
     .error_code = "agent_output_invalid",
     .error_class = ErrorClass::Refused},
    {.name = "links_its_output_to_the_command_line_of_the_reader",
     .mode = "link-output",
     .setup = [](FakeAgentOutcome& t) { t.set_env("FAKE_AGENT_LINK_TO", "/proc/self/cmdline"); },
     .error_code = "agent_output_invalid",
     .error_class = ErrorClass::Refused},
    {.name = "leaves_links_to_the_source_folder_in_its_work_directory",
     .mode = "link-folders",
     .setup = make_source_read_only,
     .exit_code = 0,
     .output_exists = true,
     .extra =
         [](const json& env, const FakeAgentOutcome& t) {
           expect_source_still_read_only(env, t);
           EXPECT_EQ(read_file(t.source()), kSourceText);
         }},
    // ---- Processes that outlive the agent ----
    {.name = "leaves_a_detached_process_that_changes_the_source_later",
     .mode = "detach",
     .exit_code = 0,
     .output_exists = true,
     .extra = [](const json&, const FakeAgentOutcome& t) {
       t.expect_processes_gone({"detached.pid"});
       EXPECT_EQ(read_file(t.source()), kSourceText) << "a process of the agent outlived the run";
     }},
};

TEST_P(FakeAgentOutcome, ReportOrErrorAndNothingLeftBehind) {
  const AgentRunCase& c = GetParam();
  install_fakes(c.fake_perms, c.fake_script ? std::string(c.fake_script) : read_file(testing::fake_agent_script()));
  env_.set("FAKE_AGENT_MODE", c.mode);
  json p = params(c.agent);
  p["timeoutSecs"] = c.timeout;
  if (c.instruction_bytes > 0) p["instruction"] = std::string(c.instruction_bytes, 'i');
  for (const auto& [key, value] : c.extra_params.items()) p[key] = value;
  if (c.setup) c.setup(*this);
  const std::string before = file_sha256(source());

  const json env = dispatch("agent.dispatch", p);

  EXPECT_TRUE(work_dirs_left().empty()) << "the work directory must be removed";
  if (!c.changes_source) {
    EXPECT_EQ(file_sha256(source()), before);
  }
  if (c.error_code != nullptr) {
    ASSERT_EQ(env["ok"], false) << env.dump();
    EXPECT_EQ(env["error"]["code"], c.error_code);
    EXPECT_EQ(env["error"]["class"], error_class_name(c.error_class));
    if (c.message) {
      EXPECT_EQ(env["error"]["message"], *c.message);
    }
    if (std::string_view(c.mode) != "create-output") {
      EXPECT_FALSE(fs::exists(output()));
    }
  } else {
    ASSERT_EQ(env["ok"], true) << env.dump().substr(0, 2000);
    EXPECT_EQ(env["exitCode"], c.exit_code);
    EXPECT_EQ(env["timedOut"], c.timed_out);
    EXPECT_EQ(env["outputExists"], c.output_exists);
    EXPECT_EQ(fs::exists(output()), c.output_exists);
    EXPECT_TRUE(env["durationMs"].is_number_unsigned());
    ASSERT_TRUE(env["stdoutTail"].is_string());
    ASSERT_TRUE(env["stderrTail"].is_string());
    if (c.stdout_tail) {
      EXPECT_EQ(env["stdoutTail"], *c.stdout_tail);
    }
    if (c.stderr_tail) {
      EXPECT_EQ(env["stderrTail"], *c.stderr_tail);
    }
  }
  if (c.extra) c.extra(env, *this);
}

INSTANTIATE_TEST_SUITE_P(FakeAgents, FakeAgentOutcome, ::testing::ValuesIn(kOutcomes),
                         [](const ::testing::TestParamInfo<AgentRunCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovalen

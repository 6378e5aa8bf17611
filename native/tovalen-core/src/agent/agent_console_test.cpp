// The console's `send` text, through the real executable on a terminal (script(1) provides
// one), with the fake agents first on PATH.
#include <chrono>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "agent/agent_test_fixture.h"
#include "platform/process.h"

namespace tovalen {
namespace {

namespace fs = std::filesystem;

// exit_code stays -1 when script could not start or its status could not be read.
struct ConsoleRun {
  int exit_code = -1;
  std::vector<std::string> lines;  // carriage returns of the terminal removed
};

// Wraps an argument in single quotes so the shell that script runs takes it as one word, without
// expansion.
std::string in_quotes(const std::string& text) { return "'" + text + "'"; }

// Runs the command line `args` under a pseudo-terminal and collects what it printed.
ConsoleRun run_on_terminal(const std::vector<std::string>& args, const fs::path& cwd) {
  std::string command;
  for (const std::string& a : args) command += (command.empty() ? "" : " ") + in_quotes(a);
  // script -q -e -c runs the command on a new pseudo-terminal and passes on its exit code; the
  // typescript goes to /dev/null, so only terminal output reaches the pipe.
  auto started = platform::start_process("/usr/bin/script", {"-qec", command, "/dev/null"}, cwd.string());
  ConsoleRun run;
  if (auto* err = std::get_if<platform::IoError>(&started)) {
    ADD_FAILURE() << "script: " << err->message();
    return run;
  }
  auto& child = std::get<platform::ChildProcess>(started);
  // Closing stdin at once gives the command end of input, so nothing waits on the keyboard.
  child.stdin_pipe.close();
  platform::StopSignal stop;
  // Reads until the pipe ends, before the exit status is polled every 20 ms.
  const std::string text = platform::read_pipe(child.stdout_pipe, stop);
  for (;;) {
    auto status = platform::try_wait(child.pid);
    if (std::holds_alternative<platform::IoError>(status)) break;
    const auto& state = std::get<platform::ProcessStatus>(status);
    if (state.ended) {
      run.exit_code = state.exit_code.value_or(-1);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::string line;
  for (char c : text) {
    // The terminal turns each newline into CR LF; dropping every CR leaves plain lines.
    if (c == '\r') continue;
    if (c == '\n') {
      run.lines.push_back(line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  // Keeps a last line that had no newline after it.
  if (!line.empty()) run.lines.push_back(line);
  return run;
}

std::string escaped(const std::string& literal) {
  // Escapes regex metacharacters so literal text matches itself: "a.b" becomes "a\.b", since $&
  // inserts the matched character.
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(literal, special, R"(\$&)");
}

void expect_lines(const std::vector<std::string>& lines, const std::vector<std::string>& patterns) {
  // On a count mismatch the message prints every captured line.
  ASSERT_EQ(lines.size(), patterns.size()) << ::testing::PrintToString(lines);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // regex_match needs the whole line to match, not just a part of it.
    EXPECT_TRUE(std::regex_match(lines[i], std::regex(patterns[i]))) << lines[i] << "\n  !~ " << patterns[i];
  }
}

class SendOnTerminal : public testing::FakeAgentFixture {
 protected:
  void SetUp() override {
    FakeAgentFixture::SetUp();
    install_fakes();
    testing::write_file(docs() / "doc.txt", "first block\n\nsecond block\n");
  }

  // The four lines printed before any run; the work directory ends in two dash-separated digit
  // groups, e.g. "tovalen-agent-12-3".
  std::vector<std::string> header_patterns() const {
    return {escaped("agent：Claude Code（claude）"),
            escaped("权限：acceptEdits：允许在工作目录内改文件，不允许跑任意命令。"),
            escaped("工作目录：" + tmp().string() + "/tovalen-agent-") + "[0-9]+-[0-9]+",
            escaped("命令：claude -p --permission-mode acceptEdits <提示词经 stdin 传入>")};
  }
};

TEST_F(SendOnTerminal, DryRun) {
  const ConsoleRun run = run_on_terminal({TOVALEN_BINARY, "send", "doc.txt", "--agent", "claude", "--output",
                                          "out.txt", "--note", "document:2=改正式", "--dry-run"},
                                         docs());
  EXPECT_EQ(run.exit_code, 0);
  auto patterns = header_patterns();
  patterns.push_back(escaped("（dry-run，什么都没跑）"));
  expect_lines(run.lines, patterns);
  // A dry run leaves no work directory and writes no output file.
  EXPECT_TRUE(work_dirs_left().empty());
  EXPECT_FALSE(fs::exists(docs() / "out.txt"));
}

TEST_F(SendOnTerminal, TimedOutRun) {
  // The run is expected to end by the 1-second --timeout: a null exit code, the elapsed ms, then
  // the missing-output line, while the console itself still exits 0.
  env_.set("FAKE_AGENT_MODE", "hang");
  const ConsoleRun run = run_on_terminal(
      {TOVALEN_BINARY, "send", "doc.txt", "--agent", "claude", "--output", "out.txt", "--timeout", "1"}, docs());
  EXPECT_EQ(run.exit_code, 0);
  auto patterns = header_patterns();
  patterns.push_back(escaped("退出码 null，耗时 ") + "[0-9]+" + escaped(" ms，已超时被终止"));
  patterns.push_back(escaped("❌ 产物没生成：" + (docs() / "out.txt").string()));
  expect_lines(run.lines, patterns);
  EXPECT_TRUE(work_dirs_left().empty());
  // Each of the three processes must be gone once the timed-out run ends.
  for (const char* name : {"agent.pid", "child.pid", "grandchild.pid"}) {
    std::string pid = testing::read_file(state() / name);
    ASSERT_FALSE(pid.empty()) << name;
    // Drops the final character, the newline after the pid.
    pid.pop_back();
    EXPECT_TRUE(testing::process_gone(pid)) << name;
  }
}

}  // namespace
}  // namespace tovalen

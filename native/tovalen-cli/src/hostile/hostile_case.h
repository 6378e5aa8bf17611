// Test support: one hostile input run through the real executable, and everything such a run
// must hold to whatever the input is — it ends by itself within a time limit, with a
// documented exit code, within a memory limit, with a JSON envelope that is either a result or
// a classed error, leaves its inputs byte for byte as they were and writes nothing outside the
// one folder its action may write.
#pragma once

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "hostile/child_run.h"
#include "lib/json_text.h"
#include "lib/sha256.h"
#include "testing/patience.h"

namespace tovalen::testing {

// Under the address sanitizer a run costs several times the memory of a plain build; even so,
// no input may take a gigabyte.
inline constexpr long kMaxRssKb = 1024L * 1024;

// What an input path names: a file, or something a reader must not take for one.
enum class InputNode : std::uint8_t {
  File,
  Fifo,        // with no writer: opening it for reading waits for one
  Folder,
  ZeroDevice,  // a character device that reads as endless zeros (made with mknod)
  Socket,      // a Unix socket bound to the name: it cannot be opened at all (ENXIO)
};

// An input file of the case: made by `make` (shared by cases, made once per test process), or
// else the literal `bytes`; or, with `node`, an empty node of another kind under that name.
struct InputFile {
  std::string name;
  std::string (*make)() = nullptr;
  std::string bytes = {};
  InputNode node = InputNode::File;
};

inline InputFile literal_file(std::string name, std::string bytes) {
  return {std::move(name), nullptr, std::move(bytes)};
}

inline InputFile input_node(std::string name, InputNode node) { return {std::move(name), nullptr, {}, node}; }

// One acceptable ending: the exit code and the error code ("" for a result).
struct Outcome {
  int exit_code = 0;
  std::string error_code;
};

// Further checks of a run's envelope, given the case folder.
using CaseCheck = std::function<void(const json& envelope, const std::string& folder)>;

struct HostileCase {
  std::string name;  // test name: letters, digits and "_"
  std::vector<InputFile> inputs;
  // After the executable; "@x" stands for the path of x in the case folder. "--json" is added.
  std::vector<std::string> command;
  std::vector<Outcome> outcomes;  // any one of them
  std::string writable;           // the one folder (in the case folder) the action may write
  CaseCheck check;
  int timeout_seconds = 60;
  // Run on the case folder after the inputs are written and before the run (links, folders).
  std::function<void(const std::string& folder)> setup = {};
  std::string stderr_has = {};  // a text standard error must hold; "" for no test
  std::string output_lacks = {};  // a text neither output stream may hold; "" for no test
  // What standard input reads: a path, "@x" for x in the case folder.
  std::string standard_input = "/dev/null";
  // Variables set for the run ("NAME=value"), given the case folder.
  std::function<std::vector<std::string>(const std::string& folder)> environment = {};
};

inline HostileCase hostile_case(std::string name, std::vector<InputFile> inputs, std::vector<std::string> command,
                                std::vector<Outcome> outcomes, std::string writable = {}, CaseCheck check = {}) {
  HostileCase c;
  c.name = std::move(name);
  c.inputs = std::move(inputs);
  c.command = std::move(command);
  c.outcomes = std::move(outcomes);
  c.writable = std::move(writable);
  c.check = std::move(check);
  return c;
}

inline const Outcome kResult{0, ""};
// The console's own argument error: exit 64, a line on standard error and no answer.
inline const Outcome kArgumentError{64, ""};

// For rows that accept a result or an error: `check` applies to a result only.
inline CaseCheck on_result(CaseCheck check) {
  return [check = std::move(check)](const json& env, const std::string& folder) {
    if (env["ok"].get<bool>()) check(env, folder);
  };
}

// For rows whose extraction is refused: the case folder holds no `out`.
inline void nothing_extracted(const json&, const std::string& folder) {
  EXPECT_FALSE(std::filesystem::exists(folder + "/out"));
}

inline Outcome error(int exit_code, std::string code) { return {exit_code, std::move(code)}; }

// The case with its folder prepared by `setup` and, when given, a text standard error must hold.
inline HostileCase with_setup(HostileCase c, std::function<void(const std::string&)> setup, std::string stderr_has = {}) {
  c.setup = std::move(setup);
  if (!stderr_has.empty()) c.stderr_has = std::move(stderr_has);
  return c;
}

inline HostileCase saying(std::string text, HostileCase c) {
  c.stderr_has = std::move(text);
  return c;
}

// A setup that makes the folder `name` in the case folder.
inline std::function<void(const std::string&)> folder_at(std::string name) {
  return [name](const std::string& folder) { std::filesystem::create_directories(folder + "/" + name); };
}

inline void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

inline std::string case_name(const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; }

// The bytes of an input; those of a generator are made once per test process, as several cases
// share an input.
inline const std::string& input_bytes(const InputFile& input) {
  if (input.make == nullptr) return input.bytes;
  static std::map<std::string (*)(), std::string> made;
  auto found = made.find(input.make);
  if (found == made.end()) found = made.emplace(input.make, input.make()).first;
  return found->second;
}

// JSON strings longer than this are elided before the envelope is parsed: the sanitized JSON
// reader of a test build needs tens of seconds for a hundred megabytes.
inline constexpr std::size_t kElideBytes = std::size_t{1} << 20;

// What an elided string holds instead: the length and SHA-256 of its content as written
// (escapes and all).
inline std::string elided(std::string_view written) {
  return "<elided " + std::to_string(written.size()) + " bytes, sha256 " + sha256_hex(written) + ">";
}

// `text` with the content of every string longer than kElideBytes replaced by elided(content).
// A quote closes a string unless an odd run of backslashes stands before it.
inline std::string elide_long_strings(std::string_view text) {
  auto next_quote = [&](std::size_t from) {
    const void* at = from < text.size() ? std::memchr(text.data() + from, '"', text.size() - from) : nullptr;
    return at == nullptr ? std::string_view::npos
                         : static_cast<std::size_t>(static_cast<const char*>(at) - text.data());
  };
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t open = next_quote(pos);
    if (open == std::string_view::npos) break;
    std::size_t close = open;
    for (;;) {
      close = next_quote(close + 1);
      if (close == std::string_view::npos) return std::string(text);  // unterminated: left to the parser
      std::size_t backslashes = 0;
      while (text[close - 1 - backslashes] == '\\') ++backslashes;
      if (backslashes % 2 == 0) break;
    }
    const std::string_view content = text.substr(open + 1, close - open - 1);
    out.append(text.substr(pos, open + 1 - pos));
    if (content.size() > kElideBytes) {
      out += elided(content);
    } else {
      out.append(content);
    }
    out.push_back('"');
    pos = close + 1;
  }
  out.append(text.substr(pos));
  return out;
}

// Makes the input in the case folder; false when this system does not let the test make it
// (a device node needs the right to make one).
inline bool make_input(const TempDir& dir, const InputFile& input) {
  const std::string path = dir / input.name;
  switch (input.node) {
    case InputNode::File:
      dir.write(input.name, input_bytes(input));
      return true;
    case InputNode::Fifo:
      return ::mkfifo(path.c_str(), 0600) == 0;
    case InputNode::Folder:
      return std::filesystem::create_directory(path);
    case InputNode::ZeroDevice:
      return ::mknod(path.c_str(), S_IFCHR | 0600, ::makedev(1, 5)) == 0;
    case InputNode::Socket: {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      if (path.size() >= sizeof address.sun_path) return false;
      std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) return false;
      // The name stays after the socket is closed: nothing listens, yet it is no file.
      const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
      ::close(fd);
      return bound;
    }
  }
  return false;
}

// The input is still what make_input made: the same bytes, or a node of the same kind.
inline bool input_unchanged(const TempDir& dir, const InputFile& input) {
  struct stat st {};
  if (::lstat((dir / input.name).c_str(), &st) != 0) return false;
  switch (input.node) {
    case InputNode::File:
      return S_ISREG(st.st_mode) && read_whole(dir / input.name) == input_bytes(input);
    case InputNode::Fifo:
      return S_ISFIFO(st.st_mode);
    case InputNode::Folder:
      return S_ISDIR(st.st_mode);
    case InputNode::ZeroDevice:
      return S_ISCHR(st.st_mode);
    case InputNode::Socket:
      return S_ISSOCK(st.st_mode);
  }
  return false;
}

inline bool is_below(const std::string& path, const std::string& folder) {
  return !folder.empty() && (path == folder || path.starts_with(folder + "/"));
}

// The run's standard output must be one JSON envelope: a result (exit 0) or an error with a
// code, a message and a class whose exit code the run ended with. Returns the envelope; after
// a fatal failure the caller must not use it. The console's own argument error (exit 64) comes
// before any action: standard output stays empty and the envelope is null.
inline json expect_classed_envelope(const ChildRun& run) {
  if (run.exit_code == 64) {
    EXPECT_EQ(run.out, "") << "an argument error prints no answer";
    EXPECT_NE(run.err, "") << "an argument error says why";
    return json();
  }
  auto envelope = parse_json(elide_long_strings(run.out));
  [&] {
    ASSERT_TRUE(envelope && envelope->is_object()) << "not a JSON envelope: " << run.out.substr(0, 2000);
    const json& env = *envelope;
    ASSERT_TRUE(env.contains("ok") && env["ok"].is_boolean()) << run.out.substr(0, 2000);
    if (env["ok"].get<bool>()) {
      EXPECT_EQ(run.exit_code, 0);
      return;
    }
    ASSERT_TRUE(env.contains("error") && env["error"].is_object()) << run.out.substr(0, 2000);
    const json& error = env["error"];
    ASSERT_TRUE(error.contains("code") && error["code"].is_string() && !error["code"].get<std::string>().empty())
        << error.dump();
    const std::map<std::string, int> exit_for_class{{"input", 1}, {"refused", 2}, {"internal", 3}};
    const auto cls = exit_for_class.find(error.value("class", std::string()));
    ASSERT_NE(cls, exit_for_class.end()) << error.dump();
    EXPECT_EQ(run.exit_code, cls->second) << error.dump();
    EXPECT_TRUE(error.contains("message") && error["message"].is_string()) << error.dump();
  }();
  return envelope ? *envelope : json();
}

inline void run_hostile_case(const HostileCase& c) {
  TempDir dir;
  const std::string folder = dir.path();
  // The run starts in a folder inside the watched tree, so a stray relative write is seen too.
  std::filesystem::create_directories(dir / "cwd");
  for (const InputFile& input : c.inputs) {
    if (!make_input(dir, input)) GTEST_SKIP() << "cannot make " << input.name << " here: " << std::strerror(errno);
  }
  if (c.setup) c.setup(folder);

  std::vector<std::string> argv{TOVALEN_BINARY};
  for (const std::string& arg : c.command) argv.push_back(arg.starts_with("@") ? dir / arg.substr(1) : arg);
  argv.push_back("--json");

  const std::string input =
      c.standard_input.starts_with("@") ? dir / c.standard_input.substr(1) : c.standard_input;
  const TreeState before = snapshot_tree(folder);
  const std::vector<std::string> environment = c.environment ? c.environment(folder) : std::vector<std::string>{};
  // The case's time limit only ends a run that hangs: it grows on a small or busy machine.
  const std::chrono::seconds limit = waited(std::chrono::seconds(c.timeout_seconds));
  const ChildRun run = run_child(argv, dir / "cwd", limit, input, environment);
  const TreeState after = snapshot_tree(folder);

  std::printf("[  hostile ] %-40s exit %3d  peak %6.1f MiB  %5.1f s\n", c.name.c_str(), run.exit_code,
              run.max_rss_kb / 1024.0, run.seconds);
  ::testing::Test::RecordProperty("peak_rss_kb", std::to_string(run.max_rss_kb));

  ASSERT_FALSE(run.timed_out) << "still running after " << limit.count() << " s";
  ASSERT_EQ(run.signal, 0) << "ended by signal " << run.signal << "\n" << run.err.substr(0, 4000);
  const std::vector<int> documented{0, 1, 2, 3, 64};
  EXPECT_NE(std::find(documented.begin(), documented.end(), run.exit_code), documented.end()) << run.exit_code;
  EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err.substr(0, 4000);
  EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err.substr(0, 4000);
  EXPECT_LT(run.max_rss_kb, kMaxRssKb) << "peak " << run.max_rss_kb / 1024 << " MiB";

  // Nothing changed outside the writable folder; the inputs are byte for byte what was written.
  for (const std::string& path : changed_paths(before, after)) {
    EXPECT_TRUE(is_below(path, c.writable))
        << "written outside " << (c.writable.empty() ? "(nothing)" : c.writable) << ": " << path;
  }
  for (const InputFile& input : c.inputs) EXPECT_TRUE(input_unchanged(dir, input)) << "input changed: " << input.name;

  const json env = expect_classed_envelope(run);
  if (::testing::Test::HasFatalFailure()) return;
  const std::string error_code = env.is_null() || env["ok"].get<bool>() ? "" : env["error"]["code"].get<std::string>();
  if (!c.stderr_has.empty()) {
    EXPECT_NE(run.err.find(c.stderr_has), std::string::npos) << run.err.substr(0, 2000);
  }
  if (!c.output_lacks.empty()) {
    EXPECT_EQ(run.err.find(c.output_lacks), std::string::npos) << run.err.substr(0, 2000);
    EXPECT_EQ(run.out.find(c.output_lacks), std::string::npos) << run.out.substr(0, 2000);
  }
  const char* answer = env.is_null() ? "argument error" : error_code.empty() ? "result" : error_code.c_str();
  std::printf("[  hostile ] %-40s -> %s\n", c.name.c_str(), answer);

  bool expected = false;
  for (const Outcome& o : c.outcomes)
    expected = expected || (o.exit_code == run.exit_code && o.error_code == error_code);
  EXPECT_TRUE(expected) << "exit " << run.exit_code << " " << (error_code.empty() ? "result" : error_code) << "\n"
                        << run.out.substr(0, 2000);
  if (expected && c.check) c.check(env, folder);
}

}  // namespace tovalen::testing

// Test support: a program run as a child process under a time limit, with its peak memory
// from wait4(), and a folder tree recorded before and after so that a test can tell exactly
// what a run wrote.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/sha256.h"
#include "testing/temp_dir.h"

extern char** environ;

namespace tovalen::testing {

struct ChildRun {
  bool timed_out = false;  // killed at the time limit
  int exit_code = -1;      // -1 unless the child called exit
  int signal = 0;          // the signal that ended it, 0 when it exited
  long max_rss_kb = 0;     // ru_maxrss of the child
  double seconds = 0;
  std::string out;
  std::string err;
};

// Why the child is not spawned by the test process itself: Linux carries the peak memory of
// the process image that exec replaces into the new program's ru_maxrss. A child spawned by a
// test process that holds hundreds of megabytes (its inputs, the sanitizer's quarantine)
// reports at least that much whatever it used. So the test process starts a fresh copy of its
// own executable as a launcher (the first argument is kLaunchFlag); before main runs, that
// small process spawns the real child, waits for it with wait4() under the time limit, writes
// what it saw to a result file and exits. See child_launch_test.cpp.
inline constexpr char kLaunchFlag[] = "--tovalen-hostile-launch";

// The launcher's part: argv = {self, kLaunchFlag, result file, seconds, program, args...}.
// Returns the launcher's exit code: 0 when the result file was written.
inline int launch_and_report(int argc, char** argv) {
  if (argc < 5) return 70;
  const auto limit = std::chrono::seconds(std::atol(argv[3]));
  const auto started = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (::posix_spawn(&pid, argv[4], nullptr, nullptr, argv + 4, environ) != 0) return 71;
  int status = 0;
  bool timed_out = false;
  struct rusage usage {};
  for (;;) {
    const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return 72;
    if (!timed_out && std::chrono::steady_clock::now() - started > limit) {
      timed_out = true;
      ::kill(pid, SIGKILL);
    }
    ::usleep(5000);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  char line[160];
  const int n = std::snprintf(line, sizeof line, "%d %d %ld %d %.3f\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                              WIFSIGNALED(status) ? WTERMSIG(status) : 0, usage.ru_maxrss, timed_out ? 1 : 0, seconds);
  const int fd = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return 73;
  const bool written = ::write(fd, line, static_cast<std::size_t>(n)) == n;
  ::close(fd);
  return written ? 0 : 74;
}

// The whole file in one read (results of a hundred megabytes are read too).
inline std::string read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

inline std::string own_executable() {
  std::error_code ignored;
  return std::filesystem::read_symlink("/proc/self/exe", ignored).string();
}

// The test process's environment with each "NAME=value" of `changes` set.
inline std::vector<std::string> environment_with(const std::vector<std::string>& changes) {
  std::vector<std::string> out;
  auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const bool changed = std::any_of(changes.begin(), changes.end(),
                                     [&](const std::string& c) { return name_of(c) == name_of(entry); });
    if (!changed) out.push_back(entry);
  }
  out.insert(out.end(), changes.begin(), changes.end());
  return out;
}

// Runs `argv` (argv[0] a path) in `cwd` with standard input read from `input` (empty unless
// said otherwise) and both output streams captured, through a launcher that kills it with
// SIGKILL once `limit` has passed. `environment_changes` ("NAME=value") are set for the run.
inline ChildRun run_child(const std::vector<std::string>& argv, const std::string& cwd, std::chrono::seconds limit,
                          const std::string& input = "/dev/null",
                          const std::vector<std::string>& environment_changes = {}) {
  TempDir scratch;
  const std::string out_path = scratch / "stdout";
  const std::string err_path = scratch / "stderr";
  const std::string result_path = scratch / "result";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  std::vector<std::string> launch{own_executable(), kLaunchFlag, result_path, std::to_string(limit.count())};
  launch.insert(launch.end(), argv.begin(), argv.end());
  std::vector<char*> args;
  for (const std::string& a : launch) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  std::vector<std::string> environment = environment_with(environment_changes);
  std::vector<char*> env;
  for (std::string& e : environment) env.push_back(e.data());
  env.push_back(nullptr);

  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start the launcher for " + argv[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("the launcher failed for " + argv[0] + " with status " + std::to_string(status));
  }

  ChildRun run;
  int timed_out = 0;
  std::istringstream(read_whole(result_path)) >> run.exit_code >> run.signal >> run.max_rss_kb >> timed_out >>
      run.seconds;
  run.timed_out = timed_out != 0;
  run.out = read_whole(out_path);
  run.err = read_whole(err_path);
  return run;
}

// What one path below a folder holds: its kind, size, and either the SHA-256 of its bytes or
// (for a file too large to hash quickly) its modification time.
struct NodeState {
  char kind = '?';  // 'f' file, 'd' folder, 'l' link, '?' anything else
  std::uintmax_t size = 0;
  std::string fingerprint;
  bool operator==(const NodeState&) const = default;
};

using TreeState = std::map<std::string, NodeState>;

inline constexpr std::uintmax_t kHashLimit = std::uintmax_t{64} << 20;

inline std::string sha256_of_file(const std::string& path) {
  Sha256 hash;
  std::ifstream in(path, std::ios::binary);
  std::string buffer(1 << 20, '\0');
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    hash.update(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
  }
  return hash.hex_digest();
}

// Every path below `root` (links not followed), by path relative to it.
inline TreeState snapshot_tree(const std::string& root) {
  namespace fs = std::filesystem;
  TreeState tree;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    const std::string path = item.path().string();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) throw std::runtime_error("lstat failed: " + path);
    NodeState node;
    if (S_ISREG(st.st_mode)) {
      node.kind = 'f';
      node.size = static_cast<std::uintmax_t>(st.st_size);
      node.fingerprint = node.size <= kHashLimit
                             ? sha256_of_file(path)
                             : std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    } else if (S_ISDIR(st.st_mode)) {
      node.kind = 'd';
    } else if (S_ISLNK(st.st_mode)) {
      node.kind = 'l';
      node.fingerprint = fs::read_symlink(item.path()).string();
    }
    // Lexically: fs::relative would resolve a link to the name of what it points to.
    tree[item.path().lexically_relative(root).string()] = std::move(node);
  }
  return tree;
}

// Paths added, removed or changed between two records of one folder.
inline std::vector<std::string> changed_paths(const TreeState& before, const TreeState& after) {
  std::vector<std::string> changed;
  for (const auto& [path, node] : before) {
    auto found = after.find(path);
    if (found == after.end() || !(found->second == node)) changed.push_back(path);
  }
  for (const auto& [path, node] : after) {
    if (before.count(path) == 0) changed.push_back(path);
  }
  return changed;
}

}  // namespace tovalen::testing

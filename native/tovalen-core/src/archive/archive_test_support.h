// Test support for the archive tests: fixture paths, folder trees as maps, and runs of other
// programs (unzip, the fixture script, the built executable) with their exit code and peak
// memory.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/temp_dir.h"

extern char** environ;

namespace tovalen::testing {

inline std::string archive_fixture(const std::string& name) {
  return std::string(TOVALEN_SOURCE_DIR) + "/native/tovalen-core/src/archive/testdata/" + name;
}

// Every file, folder and link below `root` by relative path: a file maps to its bytes, a
// folder to "<dir>", a link to "<link>" and its text.
inline std::map<std::string, std::string> folder_tree(const std::string& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> tree;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(item.path(), root).string();
    if (item.is_symlink()) {
      tree[rel] = "<link>" + fs::read_symlink(item.path()).string();
    } else if (item.is_directory()) {
      tree[rel] = "<dir>";
    } else {
      tree[rel] = read_file(item.path().string());
    }
  }
  return tree;
}

struct ProgramRun {
  int exit_code = -1;     // -1 when the program did not end normally
  long max_rss_kb = 0;    // peak resident memory of the program
  std::string output;     // standard output
};

// Runs `argv` (argv[0] a path or a name looked up on PATH) in `cwd` with standard output
// captured and standard error discarded, and waits for it.
inline ProgramRun run_program(const std::vector<std::string>& argv, const std::string& cwd = ".") {
  TempDir scratch;
  const std::string out_path = scratch / "stdout";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
  int status = 0;
  struct rusage usage {};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  ProgramRun run;
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.max_rss_kb = usage.ru_maxrss;
  run.output = read_file(out_path);
  return run;
}

}  // namespace tovalen::testing

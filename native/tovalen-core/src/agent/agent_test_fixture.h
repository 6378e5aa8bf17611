// Shared by the agent tests: a private folder with fake agent programs first on PATH, a private
// temporary folder for the work directories, and environment changes undone afterwards.
#pragma once

#include <unistd.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace tovalen::testing {

namespace fs = std::filesystem;

// Sets environment variables and restores their first values on destruction.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }
  void set(const std::string& name, const std::string& value) {
    remember(name);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  void unset(const std::string& name) {
    remember(name);
    ::unsetenv(name.c_str());
  }

 private:
  void remember(const std::string& name) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

inline void write_file(const fs::path& path, const std::string& bytes, fs::perms perms = fs::perms(0644)) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  fs::permissions(path, perms);
}

inline fs::path fake_agent_script() {
  return fs::path(TOVALEN_SOURCE_DIR) / "native/tovalen-core/src/agent/testdata/fake_agent.sh";
}

// True when no process has the id any more, or only its unreaped remains (a zombie).
inline bool process_gone_now(const std::string& pid_text) {
  const std::string stat = read_file(fs::path("/proc") / pid_text / "stat");
  if (stat.empty()) return true;
  const std::size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z';
}

// A killed process needs a moment before the kernel has ended it: allow up to five seconds.
inline bool process_gone(const std::string& pid_text) {
  for (int i = 0; i < 500; ++i) {
    if (process_gone_now(pid_text)) return true;
    ::usleep(10000);
  }
  return false;
}

// A private folder holding bin/ (first on PATH, before /usr/bin and /bin only), tmp/ (TMPDIR: where work directories go),
// state/ (what the fake agent saw) and docs/ (sources and outputs).
class FakeAgentFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tovalen-agent-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = fs::canonical(pattern);
    for (const char* sub : {"bin", "tmp", "state", "docs"}) fs::create_directory(root_ / sub);
    // Only the system folders after the fakes: a real agent program installed elsewhere must
    // never be found by a test.
    env_.set("PATH", bin().string() + ":/usr/bin:/bin");
    env_.set("TMPDIR", tmp().string());
    env_.set("FAKE_AGENT_STATE", state().string());
  }

  void TearDown() override {
    std::error_code ignored;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
  }

  // Installs the fake agent as both `claude` and `codex`.
  void install_fakes(fs::perms perms = fs::perms(0755), const std::string& content = read_file(fake_agent_script())) {
    for (const char* name : {"claude", "codex"}) write_file(bin() / name, content, perms);
  }

  std::vector<std::string> work_dirs_left() const {
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(tmp())) left.push_back(entry.path().filename().string());
    return left;
  }

  fs::path bin() const { return root_ / "bin"; }
  fs::path tmp() const { return root_ / "tmp"; }
  fs::path state() const { return root_ / "state"; }
  fs::path docs() const { return root_ / "docs"; }

  fs::path root_;
  ScopedEnv env_;
};

}  // namespace tovalen::testing

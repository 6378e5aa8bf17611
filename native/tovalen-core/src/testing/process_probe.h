// Test support: what /proc says of the processes a test starts.
#pragma once

#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tovalen::testing {

// The children of `parent` now, with their command names.
inline std::map<pid_t, std::string> children_of(pid_t parent) {
  std::map<pid_t, std::string> found;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* entry = ::readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) continue;
    // The name may hold anything; the fields after it follow its last ")".
    const std::size_t open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 4 > text.size()) continue;
    if (static_cast<pid_t>(std::atol(text.c_str() + close + 4)) == parent) {
      found.emplace(pid, text.substr(open + 1, close - open - 1));
    }
  }
  ::closedir(proc);
  return found;
}

// The first child of `parent` whose command name is `name`, waited for up to `limit`.
inline std::optional<pid_t> wait_for_child(pid_t parent, const std::string& name,
                                           std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  do {
    for (const auto& [pid, comm] : children_of(parent)) {
      if (comm == name) return pid;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < end);
  return std::nullopt;
}

// The open descriptors of `pid` and what each leads to ("pipe:[…]", "/dev/null", …).
inline std::map<int, std::string> descriptors_of(pid_t pid) {
  std::map<int, std::string> found;
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return found;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    char target[4096];
    const ssize_t n = ::readlink((folder + "/" + entry->d_name).c_str(), target, sizeof target);
    found.emplace(std::atoi(entry->d_name), n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string());
  }
  ::closedir(dir);
  return found;
}

// Gone, or a zombie that nobody has reaped yet: either way it runs no more.
inline bool has_ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return true;
  const std::size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

inline bool ends_within(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!has_ended(pid) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return has_ended(pid);
}

}  // namespace tovalen::testing

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/limited_child.h"
#include "platform/process_tree.h"

namespace tovalen::platform {

namespace {

constexpr int kFreezeRounds = 32;
constexpr std::chrono::seconds kReapLimit{5};
constexpr std::chrono::milliseconds kReapPause{5};

// One line of /proc/<pid>/stat: "pid (comm) state ppid pgrp session ... starttime ...".
struct ProcessInfo {
  pid_t pid = 0;
  char state = '?';
  pid_t parent = 0;
  pid_t group = 0;
  unsigned long long start = 0;  // field 22: ticks since boot
};

std::optional<ProcessInfo> read_process(pid_t pid) {
  std::string stat;
  if (read_whole_file("/proc/" + std::to_string(pid) + "/stat", stat)) return std::nullopt;
  // The command name may hold anything, spaces and parentheses included: the fields start
  // after its last ")".
  const std::size_t close_paren = stat.rfind(')');
  if (close_paren == std::string::npos || close_paren + 2 >= stat.size()) return std::nullopt;
  ProcessInfo info;
  info.pid = pid;
  info.state = stat[close_paren + 2];
  const char* cursor = stat.c_str() + close_paren + 3;
  // Fields 4 to 22; the ones kept are the parent (4), the group (5) and the start time (22).
  for (int field = 4; field <= 22; ++field) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(cursor, &end, 10);
    if (end == cursor) return std::nullopt;
    if (field == 4) info.parent = static_cast<pid_t>(value);
    if (field == 5) info.group = static_cast<pid_t>(value);
    if (field == 22) info.start = value;
    cursor = end;
  }
  return info;
}

std::vector<ProcessInfo> all_processes() {
  std::vector<ProcessInfo> found;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || pid <= 0) continue;
    if (auto info = read_process(static_cast<pid_t>(pid))) found.push_back(*info);
  }
  ::closedir(proc);
  return found;
}

// The processes `is_seed` picks and everything below them.
template <class IsSeed>
std::map<pid_t, ProcessInfo> closure(const std::vector<ProcessInfo>& processes, IsSeed is_seed) {
  std::map<pid_t, ProcessInfo> members;
  const pid_t self = ::getpid();
  for (const ProcessInfo& p : processes) {
    if (p.pid != self && p.pid != 1 && is_seed(p)) members.emplace(p.pid, p);
  }
  for (bool grew = true; grew;) {
    grew = false;
    for (const ProcessInfo& p : processes) {
      if (p.pid == self || p.pid == 1 || members.contains(p.pid) || !members.contains(p.parent)) continue;
      members.emplace(p.pid, p);
      grew = true;
    }
  }
  return members;
}

}  // namespace

// The live trees of this process, for telling apart whose orphan is whose.
struct TreeRegistry {
  static std::mutex& lock() {
    static std::mutex m;
    return m;
  }
  static std::vector<const ProcessTree*>& trees() {
    static std::vector<const ProcessTree*> t;
    return t;
  }

  static bool sees(const ProcessTree& tree, const ProcessInfo& p) {
    return tree.seen_.contains({p.pid, p.start});
  }

  // Attached to `tree` without any doubt: its root, its group or a process it saw.
  static bool attached(const ProcessTree& tree, const ProcessInfo& p) {
    const bool root = p.pid == tree.root_ && (tree.root_start_ == 0 || p.start == tree.root_start_);
    return root || (p.group == tree.root_ && p.start >= tree.root_start_) || sees(tree, p);
  }

  // Caller holds lock().
  static bool claimed_by_another(const ProcessTree& tree, const ProcessInfo& p) {
    for (const ProcessTree* other : trees()) {
      if (other != &tree && (p.pid == other->root_ || p.group == other->root_ || sees(*other, p))) return true;
    }
    return false;
  }
};

bool become_subreaper() { return ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0; }

ProcessTree::ProcessTree(pid_t root) : root_(root) {
  if (auto info = read_process(root)) root_start_ = info->start;
  std::lock_guard guard(TreeRegistry::lock());
  TreeRegistry::trees().push_back(this);
}

ProcessTree::~ProcessTree() {
  std::lock_guard guard(TreeRegistry::lock());
  auto& trees = TreeRegistry::trees();
  trees.erase(std::remove(trees.begin(), trees.end(), this), trees.end());
}

void ProcessTree::observe() {
  const auto processes = all_processes();
  std::lock_guard guard(TreeRegistry::lock());
  for (const auto& [pid, p] : closure(processes, [&](const ProcessInfo& p) { return TreeRegistry::attached(*this, p); })) {
    seen_.insert({pid, p.start});
  }
}

void ProcessTree::stop() {
  const pid_t self = ::getpid();
  // Freeze first, so that nothing forks, reaps or leaves while the tree is walked; then kill
  // everything at once. Each round adds what the last one could not see yet.
  std::map<pid_t, ProcessInfo> frozen;
  for (int round = 0; round < kFreezeRounds; ++round) {
    const auto processes = all_processes();
    std::map<pid_t, ProcessInfo> members;
    {
      std::lock_guard guard(TreeRegistry::lock());
      members = closure(processes, [&](const ProcessInfo& p) {
        if (TreeRegistry::attached(*this, p)) return true;
        return p.parent == self && p.start >= root_start_ && !is_limited_child(p.pid) &&
               !TreeRegistry::claimed_by_another(*this, p);
      });
    }
    bool more = false;
    for (const auto& [pid, p] : members) {
      if (!frozen.emplace(pid, p).second) continue;
      ::kill(pid, SIGSTOP);
      more = true;
    }
    if (!more) break;
  }
  for (const auto& [pid, p] : frozen) ::kill(pid, SIGKILL);

  // Everything killed ends as our child (directly, or re-parented to us when its parent, also
  // killed, ends), so every one of them is reaped here; a process that is already someone
  // else's zombie is left to that parent.
  const auto limit = std::chrono::steady_clock::now() + kReapLimit;
  while (!frozen.empty()) {
    for (auto it = frozen.begin(); it != frozen.end();) {
      int status = 0;
      const pid_t rc = ::waitpid(it->first, &status, WNOHANG);
      bool done = rc == it->first;
      if (rc < 0 && errno == ECHILD) {
        const auto now = read_process(it->first);
        done = !now || now->start != it->second.start ||
               (now->state == 'Z' && now->parent != self && !frozen.contains(now->parent));
      }
      it = done ? frozen.erase(it) : std::next(it);
    }
    if (frozen.empty() || std::chrono::steady_clock::now() >= limit) break;
    std::this_thread::sleep_for(kReapPause);
  }
}

}  // namespace tovalen::platform

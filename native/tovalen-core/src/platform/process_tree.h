// Everything a started program set going: found again even after it detached, and stopped.
//
// Before a program is started, the process makes itself a child subreaper (Linux
// PR_SET_CHILD_SUBREAPER): an orphan anywhere below one of our children is then re-parented to
// us instead of to init, so a process that detaches (a session of its own, a double fork, its
// streams closed) stays below us and can still be found and stopped. The setting belongs to
// the whole process and stays on; the orphans it brings us are reaped when a tree is stopped.
//
// Several runs may share the process (a desktop host runs actions side by side), so each tree
// must stop only what its own program started. A tree holds:
//   - its root, started as the leader of a new process group, and every member of that group;
//   - every process seen below the root while it ran (observe()), remembered with its start
//     time so that a reused process id is never taken for it;
//   - every orphan re-parented to us that started after the root and that no other live tree
//     claims (as its root, a member of its group, or a process it saw);
//   - everything below those.
// An orphan that left another live tree before that tree saw it cannot be told apart: it is
// stopped by whichever of the two trees is stopped first, as either would stop it at its end.
// Nor can a child that this process started by other means after the root: the console starts
// none, and a host that does must start it before, or watch it as a ProcessTree of its own.
#pragma once

#include <sys/types.h>

#include <set>
#include <utility>

namespace tovalen::platform {

// Makes this process the reaper of orphans below its children; false when the system refuses
// (orphans then go to init and only what stays attached to the tree can be found).
bool become_subreaper();

class ProcessTree {
 public:
  // Watches the tree of `root`, a child started by start_process that has not been reaped.
  explicit ProcessTree(pid_t root);
  ~ProcessTree();  // forgets the tree; stops nothing
  ProcessTree(const ProcessTree&) = delete;
  ProcessTree& operator=(const ProcessTree&) = delete;

  // Remembers the processes below the root now, so that they are still known as this tree's
  // after they detach. One pass over /proc: cheap enough for every poll of a run.
  void observe();

  // Freezes, kills and reaps every process of the tree, the root included unless it was
  // reaped already. Returns when they have all ended, or after a few seconds for one that
  // does not (a process in uninterruptible sleep).
  void stop();

 private:
  friend struct TreeRegistry;
  using Seen = std::pair<pid_t, unsigned long long>;  // process id and start time
  pid_t root_;
  unsigned long long root_start_ = 0;  // ticks since boot; 0 when it could not be read
  std::set<Seen> seen_;                // guarded by the registry's lock
};

}  // namespace tovalen::platform

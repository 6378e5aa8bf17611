// Work that nobody waits for any more, given up where it stands. A thread that works for a
// caller who may leave (the window's inspection of a file the user has left) names the flag
// that caller raises with a CancelScope; the loops whose work grows with a document ask
// cancel_requested() as they go (every charge of a MemoryBudget, every unit of a large answer
// written) and stop with cancelled_error(). Without a scope nothing is ever cancelled.
#pragma once

#include <atomic>

#include "lib/core_error.h"

namespace tovalen {

class CancelScope {
 public:
  explicit CancelScope(const std::atomic<bool>& cancelled);
  ~CancelScope();
  CancelScope(const CancelScope&) = delete;
  CancelScope& operator=(const CancelScope&) = delete;

 private:
  const std::atomic<bool>* outer_;
};

// Whether the flag of this thread's innermost scope is raised.
bool cancel_requested();

// internal / cancelled: the work was given up; nobody reads this answer.
CoreError cancelled_error();

}  // namespace tovalen

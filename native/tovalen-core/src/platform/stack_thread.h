// Running one piece of work on a thread of its own with a stack of a chosen size, and waiting
// for it: for code that needs a larger stack than the calling thread may have.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace tovalen::platform {

// Runs `work` on a new thread with a stack of `stack_bytes` and returns once it has ended.
// When the thread cannot be created, `work` does not run and the system's error text is
// returned.
std::optional<std::string> run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& work);

}  // namespace tovalen::platform

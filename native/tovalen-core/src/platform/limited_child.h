// Work that may run away (a parser on hostile input) done in a forked child of this process:
// its memory and CPU time are capped by the kernel, a wall-clock limit ends it from outside,
// and whatever happens to it (a crash, an abort, a kill) cannot take this process down.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tovalen::platform {

struct ChildLimits {
  // Address space the child may add to what it inherited (RLIMIT_AS over its size at the fork).
  std::uint64_t memory_bytes = 0;
  // CPU seconds (RLIMIT_CPU: the kernel ends the child with SIGXCPU, then SIGKILL).
  std::uint32_t cpu_seconds = 0;
  // Wall-clock time, after which the child is killed (a child that sleeps or blocks).
  std::chrono::milliseconds wall{0};
  // Bytes the child may hand back; a child that writes more is killed.
  std::uint64_t output_bytes = 0;
};

// The child's end of the pipe back to the caller.
class ChildOutput {
 public:
  explicit ChildOutput(int fd) : fd_(fd) {}
  // Writes every byte; false once the caller has gone or stopped reading.
  bool write(std::string_view bytes);

 private:
  int fd_;
};

enum class ChildEnd : std::uint8_t {
  Exited,          // exit_code holds its status
  Signalled,       // a signal ended it (a crash, an abort, the CPU limit): `signal`
  TimedOut,        // the wall-clock limit passed and it was killed
  OutputTooLarge,  // it wrote more than output_bytes and was killed
  NotStarted,      // no pipe or no fork: `error` is the errno
};

struct ChildOutcome {
  ChildEnd end = ChildEnd::NotStarted;
  int exit_code = 0;
  int signal = 0;
  int error = 0;
  std::string output;  // everything the child wrote before it ended
};

// Forks; the child limits itself, sends its standard error to /dev/null (a dying parser's last
// words are no business of the caller's output), runs `work` and leaves with _exit and the
// status `work` returned, running no exit handlers of this process. The caller waits for the
// child to end and reaps it. `work` runs in a copy of this process in which only the calling
// thread exists: it must not wait for anything another thread would do.
ChildOutcome run_limited_child(const ChildLimits& limits, const std::function<int(ChildOutput&)>& work);

}  // namespace tovalen::platform

// Work that may run away (a parser on hostile input) done in a program of ours started as a
// fresh process: its memory and CPU time are capped by the kernel, a wall-clock limit ends it
// from outside, and whatever happens to it (a crash, an abort, a kill) cannot take this process
// down.
//
// The child is started with exec, never as a bare fork of this process, and holds nothing of
// ours but what it is given: its standard input (the input bytes, in a sealed memory file), its
// standard output and error (/dev/null) and descriptor 3 (the write end of its answer pipe).
// Every other descriptor is closed in it before the program starts, whether it is marked
// close-on-exec or not: a file lock, a sibling's answer pipe or a large answer file held open by
// another thread stays this process's alone.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pipe_io.h"
#include "platform/sealed_bytes.h"

namespace tovalen::platform {

struct ChildLimits {
  // Address space the child may add to what it holds once set up (RLIMIT_AS over its size when
  // it calls limit_this_child: its program, its libraries and the mapped input).
  std::uint64_t memory_bytes = 0;
  // CPU seconds (RLIMIT_CPU: the kernel ends the child with SIGXCPU, then SIGKILL).
  std::uint32_t cpu_seconds = 0;
  // Wall-clock time, after which the child is killed (a child that sleeps or blocks).
  std::chrono::milliseconds wall{0};
  // Bytes the child may hand back; a child that writes more is killed.
  std::uint64_t output_bytes = 0;
};

// The program to start: a path (not searched on PATH) and its arguments.
struct ChildProgram {
  std::string path;
  std::vector<std::string> args;
};

enum class ChildEnd : std::uint8_t {
  Exited,          // exit_code holds its status
  Signalled,       // a signal ended it (a crash, an abort, the CPU limit): `signal`
  TimedOut,        // the wall-clock limit passed and it was killed
  OutputTooLarge,  // it wrote more than output_bytes and was killed
  Stopped,         // the stop of a ChildStopScope was raised and it was killed
  NotStarted,      // no pipe, no memory file or no process: `error` is the errno
};

struct ChildOutcome {
  ChildEnd end = ChildEnd::NotStarted;
  int exit_code = 0;
  int signal = 0;
  int error = 0;
  std::string output;  // everything the child wrote before it ended
};

// Starts `program` with `input` as its standard input and waits for it to end, collecting what
// it writes to descriptor 3; the child is reaped before this returns. Its environment holds the
// limits and this process's id for the child's side below, and nothing of this process's
// environment but a sanitized build's runtime settings. It starts with an empty signal mask and
// default signal handling. The child maps the very memory file the caller holds: the bytes are
// never copied for it, and a file that is not sealed is refused (NotStarted, EINVAL).
ChildOutcome run_limited_child(const ChildProgram& program, const ChildLimits& limits, const SealedBytes& input);
// ...with a copy of `input` sealed for the purpose, for bytes the caller holds in no such file.
ChildOutcome run_limited_child(const ChildProgram& program, const ChildLimits& limits, std::string_view input);

// Whether `pid` is a child that run_limited_child started and has not reaped yet. Such a child
// belongs to the call that waits for it: a process tree that stops what an agent left behind
// (every child of ours started after the agent) leaves it alone.
bool is_limited_child(pid_t pid);

// While a scope lives, run_limited_child on the thread that made it ends its child as soon as
// `stop` is raised (ChildEnd::Stopped), and starts none once it has been. Another thread raises
// it to abandon work that nobody waits for any more. Scopes nest; the innermost one counts.
class ChildStopScope {
 public:
  explicit ChildStopScope(const StopSignal& stop);
  ~ChildStopScope();
  ChildStopScope(const ChildStopScope&) = delete;
  ChildStopScope& operator=(const ChildStopScope&) = delete;

 private:
  const StopSignal* outer_;
};

// ---- In the started program ------------------------------------------------------------------

// The child's end of the pipe back to the caller.
class ChildOutput {
 public:
  explicit ChildOutput(int fd) : fd_(fd) {}
  // Writes every byte; false once the caller has gone or stopped reading.
  bool write(std::string_view bytes);

 private:
  int fd_;
};

// What run_limited_child handed the program, read from its environment.
struct LimitedChildStart {
  ChildLimits limits;  // memory_bytes and cpu_seconds; the others are kept by the parent
};

// First thing in the program's main: checks that run_limited_child started it (none
// otherwise), makes it die with the thread that waits for it (none when that thread has ended
// already), closes every descriptor above its answer pipe that its start-up may have opened, and
// turns a write to a caller that stopped reading into an error instead of SIGPIPE.
std::optional<LimitedChildStart> enter_limited_child();

// The standard input's bytes, mapped read-only (empty for an empty input); none when standard
// input is no regular file or memory file that can be mapped. Valid until the program ends.
std::optional<std::string_view> map_child_input();

// Once the program has loaded what it needs and mapped its input, and before it touches the
// input: the memory limit over the address space it holds now, and the CPU limit.
void limit_this_child(const LimitedChildStart& start);

// Descriptor 3.
ChildOutput child_answer_pipe();

}  // namespace tovalen::platform

// Child processes with piped standard streams: start and non-waiting status. Stopping a child
// with everything it started is platform/process_tree.h.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/files.h"
#include "platform/pipe_io.h"

namespace tovalen::platform {

struct ChildProcess {
  pid_t pid = -1;         // also the id of the child's own process group
  PipeEnd stdin_pipe;     // our write end of its standard input
  PipeEnd stdout_pipe;    // our read end of its standard output
  PipeEnd stderr_pipe;    // our read end of its standard error
};

// Starts `program` (a path, not searched on PATH) with `args` after it, in the working
// directory `cwd`, with the inherited environment, a new process group, default signal
// handling and an empty signal mask. It holds its three pipes and no other descriptor of this
// process. Our pipe ends are non-blocking and close-on-exec, so no other child inherits them.
// Returns the system's error when the program cannot be started.
std::variant<ChildProcess, IoError> start_process(const std::string& program, const std::vector<std::string>& args,
                                                  const std::string& cwd);

struct ProcessStatus {
  bool ended = false;
  // The exit status when the process ended by exiting; none when a signal ended it (a signal
  // death has no exit status on POSIX) or while it runs.
  std::optional<int> exit_code;
};

// Asks without waiting whether the child has ended (and reaps it when it has).
std::variant<ProcessStatus, IoError> try_wait(pid_t pid);

// The variable's value as bytes; none when it is not set.
std::optional<std::string> environment_variable(const char* name);

long current_process_id();

}  // namespace tovalen::platform

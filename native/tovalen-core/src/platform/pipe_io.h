// Moving bytes through pipes without letting a stuck peer hold the caller for ever: every
// wait also watches a StopSignal, so the owner of a transfer can end it at any time.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace tovalen::platform {

// One owned file descriptor (a pipe end), closed on destruction.
class PipeEnd {
 public:
  PipeEnd() = default;
  explicit PipeEnd(int fd) : fd_(fd) {}
  ~PipeEnd() { close(); }
  PipeEnd(PipeEnd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  PipeEnd& operator=(PipeEnd&& other) noexcept;
  PipeEnd(const PipeEnd&) = delete;
  PipeEnd& operator=(const PipeEnd&) = delete;

  int fd() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  void close();

 private:
  int fd_ = -1;
};

// A one-way flag that wakes every transfer waiting on it. Raising it twice is harmless.
class StopSignal {
 public:
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  // False when the system could not provide the wake-up descriptor.
  bool valid() const { return fd_ >= 0; }
  void raise();
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// Reads a non-blocking pipe end until the end of the stream. A read error ends the reading
// (the bytes before it are kept). Once `stop` is raised, what is already in the pipe is read
// and then reading ends without waiting for more.
std::string read_pipe(const PipeEnd& pipe, const StopSignal& stop);

struct PipeWriteOutcome {
  bool stopped = false;           // `stop` was raised before every byte was written
  std::optional<IoError> error;   // the write failed, e.g. EPIPE when the reader closed its end
};

// Writes all bytes to a non-blocking pipe end. A closed reader is an EPIPE error, never a
// SIGPIPE for the process: the signal is held back for the calling thread during the call.
PipeWriteOutcome write_pipe(const PipeEnd& pipe, std::string_view bytes, const StopSignal& stop);

}  // namespace tovalen::platform

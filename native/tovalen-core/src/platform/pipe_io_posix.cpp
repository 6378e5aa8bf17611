#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>

#include "platform/pipe_io.h"

namespace tovalen::platform {
namespace {

bool stop_raised(const pollfd& stop_entry) { return (stop_entry.revents & POLLIN) != 0; }

// Waits until `fd` is ready for `events` (or has hung up) or `stop` is raised. True when
// stopped. A failing poll counts as ready, so the caller's next system call reports the fault.
bool wait_ready_or_stopped(int fd, short events, const StopSignal& stop) {
  for (;;) {
    pollfd entries[2] = {{fd, events, 0}, {stop.fd(), POLLIN, 0}};
    const int n = ::poll(entries, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    return stop_raised(entries[1]);
  }
}

// SIGPIPE blocked for the calling thread while a pipe write may raise it; a SIGPIPE that the
// write raised is taken back before the old mask returns, so it is never delivered.
class SigpipeHold {
 public:
  SigpipeHold() {
    sigemptyset(&pipe_only_);
    sigaddset(&pipe_only_, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    was_pending_ = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    held_ = ::pthread_sigmask(SIG_BLOCK, &pipe_only_, &old_mask_) == 0;
  }
  ~SigpipeHold() {
    if (!held_) return;
    if (raised_ && !was_pending_) {
      const timespec no_wait{0, 0};
      while (::sigtimedwait(&pipe_only_, nullptr, &no_wait) < 0 && errno == EINTR) {
      }
    }
    ::pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
  }
  SigpipeHold(const SigpipeHold&) = delete;
  SigpipeHold& operator=(const SigpipeHold&) = delete;
  void note_raised() { raised_ = true; }

 private:
  sigset_t pipe_only_{};
  sigset_t old_mask_{};
  bool was_pending_ = false;
  bool held_ = false;
  bool raised_ = false;
};

}  // namespace

PipeEnd& PipeEnd::operator=(PipeEnd&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void PipeEnd::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

StopSignal::StopSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StopSignal::~StopSignal() {
  if (fd_ >= 0) ::close(fd_);
}

void StopSignal::raise() {
  if (fd_ < 0) return;
  const std::uint64_t one = 1;
  while (::write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

std::string read_pipe(const PipeEnd& pipe, const StopSignal& stop) {
  std::string out;
  if (!pipe.is_open()) return out;
  char buffer[8192];
  bool stopping = false;
  for (;;) {
    const ssize_t n = ::read(pipe.fd(), buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) break;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) break;
    if (stopping) break;
    if (wait_ready_or_stopped(pipe.fd(), POLLIN, stop)) stopping = true;
  }
  return out;
}

PipeWriteOutcome write_pipe(const PipeEnd& pipe, std::string_view bytes, const StopSignal& stop) {
  PipeWriteOutcome outcome;
  if (!pipe.is_open()) {
    outcome.error = IoError{EBADF};
    return outcome;
  }
  SigpipeHold hold;
  std::size_t done = 0;
  while (done < bytes.size()) {
    // Bounded chunks keep each write short, so a raised stop is seen promptly.
    const std::size_t chunk = std::min<std::size_t>(bytes.size() - done, 65536);
    const ssize_t n = ::write(pipe.fd(), bytes.data() + done, chunk);
    if (n >= 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (wait_ready_or_stopped(pipe.fd(), POLLOUT, stop)) {
        outcome.stopped = true;
        break;
      }
      continue;
    }
    if (errno == EPIPE) hold.note_raised();
    outcome.error = IoError{errno};
    break;
  }
  return outcome;
}

}  // namespace tovalen::platform

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/limited_child.h"

namespace tovalen::platform {
namespace {

// The size of this process's address space (VmSize in /proc/self/status), 0 when unknown.
std::uint64_t address_space_bytes() {
  std::FILE* status = std::fopen("/proc/self/status", "re");
  if (status == nullptr) return 0;
  char line[256];
  std::uint64_t kib = 0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, "VmSize:", 7) == 0) {
      kib = std::strtoull(line + 7, nullptr, 10);
      break;
    }
  }
  std::fclose(status);
  return kib * 1024;
}

// In the child, before the work: its limits and a silent standard error.
void limit_child(const ChildLimits& limits) {
  const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null_fd >= 0) {
    ::dup2(null_fd, STDERR_FILENO);
    ::dup2(null_fd, STDIN_FILENO);
    ::close(null_fd);
  }
  if (limits.memory_bytes > 0) {
    // Relative to what the child inherited: a sanitized build reserves terabytes of address
    // space up front, which counts against RLIMIT_AS but is no memory the work uses.
    const rlim_t limit = address_space_bytes() + limits.memory_bytes;
    const rlimit memory{limit, limit};
    ::setrlimit(RLIMIT_AS, &memory);
  }
  if (limits.cpu_seconds > 0) {
    const rlimit cpu{limits.cpu_seconds, rlim_t{limits.cpu_seconds} + 1};
    ::setrlimit(RLIMIT_CPU, &cpu);
  }
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace

bool ChildOutput::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

ChildOutcome run_limited_child(const ChildLimits& limits, const std::function<int(ChildOutput&)>& work) {
  ChildOutcome outcome;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    outcome.error = errno;
    return outcome;
  }
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    outcome.error = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return outcome;
  }
  if (pid == 0) {
    // The child never outlives the process that waits for it: a window closed while a child
    // was parsing would otherwise leave it running (or stuck) with nobody to end it. (The
    // signal comes when the forking thread ends, and that thread waits for the child.)
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(1);
    ::close(fds[0]);
    // A caller that stops reading must not kill the child with SIGPIPE mid-write: it sees EPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    limit_child(limits);
    ChildOutput output(fds[1]);
    int status = 1;
    try {
      status = work(output);
    } catch (...) {
      status = 1;
    }
    ::_exit(status);
  }
  ::close(fds[1]);
  const int read_fd = fds[0];

  const auto deadline = std::chrono::steady_clock::now() + limits.wall;
  ChildEnd forced = ChildEnd::Exited;
  char buffer[64 * 1024];
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (limits.wall.count() > 0 && left.count() <= 0) {
      forced = ChildEnd::TimedOut;
      break;
    }
    pollfd watched{read_fd, POLLIN, 0};
    const int ready = ::poll(&watched, 1, limits.wall.count() > 0 ? static_cast<int>(left.count()) : -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) continue;  // the deadline check above ends the wait
    const ssize_t n = ::read(read_fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // end of stream: the child closed its end, normally by ending
    if (limits.output_bytes > 0 && outcome.output.size() + static_cast<std::size_t>(n) > limits.output_bytes) {
      forced = ChildEnd::OutputTooLarge;
      break;
    }
    outcome.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(read_fd);
  if (forced != ChildEnd::Exited) ::kill(pid, SIGKILL);
  const int status = wait_for(pid);
  if (forced != ChildEnd::Exited) {
    outcome.end = forced;
  } else if (WIFEXITED(status)) {
    outcome.end = ChildEnd::Exited;
    outcome.exit_code = WEXITSTATUS(status);
  } else {
    outcome.end = ChildEnd::Signalled;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  return outcome;
}

}  // namespace tovalen::platform

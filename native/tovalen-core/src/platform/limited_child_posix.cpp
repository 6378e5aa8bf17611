#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/files.h"
#include "platform/limited_child.h"
#include "platform/spawn_setup_posix.h"

extern char** environ;

namespace tovalen::platform {
namespace {

constexpr int kAnswerFd = 3;
// "<parent pid> <memory bytes> <cpu seconds>", set for the child only.
constexpr std::string_view kStartVariable = "TOVALEN_LIMITED_CHILD";

thread_local const StopSignal* t_stop = nullptr;

bool raised(const StopSignal* stop) {
  if (stop == nullptr || !stop->valid()) return false;
  pollfd entry{stop->fd(), POLLIN, 0};
  return ::poll(&entry, 1, 0) > 0 && (entry.revents & POLLIN) != 0;
}

// A descriptor of ours numbered above the ones the child is given, so that placing those
// (0 to 3, in order) can never overwrite a descriptor that is still to be placed.
bool lift_above_child_streams(PipeEnd& end) {
  if (end.fd() > kAnswerFd) return true;
  const int lifted = ::fcntl(end.fd(), F_DUPFD_CLOEXEC, kAnswerFd + 1);
  if (lifted < 0) return false;
  end = PipeEnd(lifted);
  return true;
}

// The memory file opened anew, read-only and at its start, so that a child reading it moves no
// offset that the caller or another child shares; a duplicate of it where /proc cannot be used.
PipeEnd reopen_for_reading(int fd) {
  PipeEnd reopened(::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC));
  if (reopened.is_open()) return reopened;
  return PipeEnd(::fcntl(fd, F_DUPFD_CLOEXEC, kAnswerFd + 1));
}

// The variables the sanitized build's runtime reads its settings from; they hold no secret.
bool is_sanitizer_setting(std::string_view entry) {
  for (std::string_view name : {"ASAN_OPTIONS=", "UBSAN_OPTIONS=", "LSAN_OPTIONS="}) {
    if (entry.starts_with(name)) return true;
  }
  return false;
}

// The child's whole environment: the start variable, and the sanitizer settings of a sanitized
// build. Nothing else of this process's reaches the child: the parser needs none of it, and a
// hostile file must find no token, key or address of the user's there.
std::vector<std::string> child_environment(const ChildLimits& limits) {
  std::vector<std::string> env;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (is_sanitizer_setting(*entry)) env.emplace_back(*entry);
  }
  env.push_back(std::string(kStartVariable) + "=" + std::to_string(::getpid()) + " " +
                std::to_string(limits.memory_bytes) + " " + std::to_string(limits.cpu_seconds));
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (std::string& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// Fills `setup` for the child; 0 or an errno value. Every source descriptor is above 3
// (lift_above_child_streams).
int prepare(SpawnSetup& setup, int input, int null_device, int answer) {
  if (!setup.ok()) return ENOMEM;
  int rc = ::posix_spawn_file_actions_adddup2(setup.actions(), input, STDIN_FILENO);
  if (rc == 0) rc = ::posix_spawn_file_actions_adddup2(setup.actions(), null_device, STDOUT_FILENO);
  if (rc == 0) rc = ::posix_spawn_file_actions_adddup2(setup.actions(), null_device, STDERR_FILENO);
  if (rc == 0) rc = ::posix_spawn_file_actions_adddup2(setup.actions(), answer, kAnswerFd);
  // Everything else, close-on-exec or not, so that nothing another thread or a library holds
  // open at this moment lives on in the child.
  if (rc == 0) rc = ::posix_spawn_file_actions_addclosefrom_np(setup.actions(), kAnswerFd + 1);
  sigset_t none;
  sigemptyset(&none);
  if (rc == 0) rc = ::posix_spawnattr_setsigmask(setup.attr(), &none);
  sigset_t all;
  sigfillset(&all);
  if (rc == 0) rc = ::posix_spawnattr_setsigdefault(setup.attr(), &all);
  if (rc == 0) rc = ::posix_spawnattr_setflags(setup.attr(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  return rc;
}

std::mutex& limited_children_lock() {
  static std::mutex m;
  return m;
}

// The children started and not reaped yet; guarded by limited_children_lock().
std::set<pid_t>& limited_children() {
  static std::set<pid_t> children;
  return children;
}

// Starts the child; on success `pid` is set and `answer` is our read end of its answer pipe.
int start_child(const ChildProgram& program, const ChildLimits& limits, const SealedBytes& input, pid_t& pid,
                PipeEnd& answer) {
  // The child maps the caller's own memory file: a file that could still change would let the
  // child read other bytes than the caller hashed.
  if (!is_sealed_memory_file(input.fd())) return EINVAL;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
  PipeEnd read_end(fds[0]), write_end(fds[1]);
  PipeEnd input_file = reopen_for_reading(input.fd());
  if (!input_file.is_open()) return errno;
  PipeEnd null_device(::open("/dev/null", O_RDWR | O_CLOEXEC));
  if (!null_device.is_open()) return errno;
  for (PipeEnd* end : {&write_end, &input_file, &null_device}) {
    if (!lift_above_child_streams(*end)) return errno;
  }
  SpawnSetup setup;
  if (const int rc = prepare(setup, input_file.fd(), null_device.fd(), write_end.fd()); rc != 0) return rc;

  std::vector<std::string> args{program.path};
  args.insert(args.end(), program.args.begin(), program.args.end());
  std::vector<std::string> env = child_environment(limits);
  std::vector<char*> argv = pointers(args);
  std::vector<char*> envp = pointers(env);
  // Registered under the lock the spawn is made under: a tree stopping its orphans asks about
  // this child only once it has been told of it.
  std::lock_guard guard(limited_children_lock());
  const int rc = ::posix_spawn(&pid, program.path.c_str(), setup.actions(), setup.attr(), argv.data(), envp.data());
  if (rc != 0) return rc;
  limited_children().insert(pid);
  answer = std::move(read_end);
  return 0;  // our copies of the child's ends close here
}

// The child's status, or none when it was reaped by someone else; it is no longer ours to
// keep from process trees either way.
std::optional<int> wait_for(pid_t pid) {
  int status = 0;
  std::optional<int> found;
  for (;;) {
    if (::waitpid(pid, &status, 0) >= 0) {
      found = status;
      break;
    }
    if (errno != EINTR) break;
  }
  std::lock_guard guard(limited_children_lock());
  limited_children().erase(pid);
  return found;
}

bool parse_number(const char*& cursor, unsigned long long& out) {
  while (*cursor == ' ') ++cursor;
  if (*cursor < '0' || *cursor > '9') return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtoull(cursor, &end, 10);
  if (errno != 0 || end == cursor) return false;
  cursor = end;
  return true;
}

// VmSize of this process in bytes, 0 when unknown.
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

}  // namespace

bool is_limited_child(pid_t pid) {
  std::lock_guard guard(limited_children_lock());
  return limited_children().contains(pid);
}

ChildStopScope::ChildStopScope(const StopSignal& stop) : outer_(t_stop) { t_stop = &stop; }

ChildStopScope::~ChildStopScope() { t_stop = outer_; }

ChildOutcome run_limited_child(const ChildProgram& program, const ChildLimits& limits, std::string_view input) {
  SealedBytes sealed;
  if (const std::optional<IoError> error = seal_bytes(input, sealed)) {
    ChildOutcome outcome;
    outcome.error = error->code;
    return outcome;
  }
  return run_limited_child(program, limits, sealed);
}

ChildOutcome run_limited_child(const ChildProgram& program, const ChildLimits& limits, const SealedBytes& input) {
  ChildOutcome outcome;
  const StopSignal* stop = t_stop;
  if (raised(stop)) {
    outcome.end = ChildEnd::Stopped;
    return outcome;
  }
  pid_t pid = -1;
  PipeEnd answer;
  if (const int error = start_child(program, limits, input, pid, answer); error != 0) {
    outcome.error = error;
    return outcome;
  }

  const auto deadline = std::chrono::steady_clock::now() + limits.wall;
  ChildEnd forced = ChildEnd::Exited;
  char buffer[64 * 1024];
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (limits.wall.count() > 0 && left.count() <= 0) {
      forced = ChildEnd::TimedOut;
      break;
    }
    pollfd watched[2] = {{answer.fd(), POLLIN, 0}, {stop != nullptr && stop->valid() ? stop->fd() : -1, POLLIN, 0}};
    const int ready = ::poll(watched, 2, limits.wall.count() > 0 ? static_cast<int>(left.count()) : -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) continue;  // the deadline check above ends the wait
    if ((watched[1].revents & POLLIN) != 0) {
      forced = ChildEnd::Stopped;
      break;
    }
    const ssize_t n = ::read(answer.fd(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // end of stream: the child closed its end, normally by ending
    if (limits.output_bytes > 0 && outcome.output.size() + static_cast<std::size_t>(n) > limits.output_bytes) {
      forced = ChildEnd::OutputTooLarge;
      break;
    }
    outcome.output.append(buffer, static_cast<std::size_t>(n));
  }
  answer.close();
  if (forced != ChildEnd::Exited) ::kill(pid, SIGKILL);
  const std::optional<int> status = wait_for(pid);
  if (forced != ChildEnd::Exited) {
    outcome.end = forced;
  } else if (!status) {
    outcome.end = ChildEnd::Signalled;
    outcome.signal = SIGKILL;
  } else if (WIFEXITED(*status)) {
    outcome.end = ChildEnd::Exited;
    outcome.exit_code = WEXITSTATUS(*status);
  } else {
    outcome.end = ChildEnd::Signalled;
    outcome.signal = WIFSIGNALED(*status) ? WTERMSIG(*status) : 0;
  }
  return outcome;
}

bool ChildOutput::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<LimitedChildStart> enter_limited_child() {
  const char* text = std::getenv(std::string(kStartVariable).c_str());
  if (text == nullptr) return std::nullopt;
  unsigned long long parent = 0, memory = 0, cpu = 0;
  const char* cursor = text;
  if (!parse_number(cursor, parent) || !parse_number(cursor, memory) || !parse_number(cursor, cpu) || *cursor != '\0' ||
      parent == 0 || cpu > UINT32_MAX) {
    return std::nullopt;
  }
  // The child never outlives the thread that waits for it: a window closed while a child was
  // parsing would otherwise leave it running (or stuck) with nobody to end it. A parent gone
  // before this point has left us to another: then there is nobody to answer.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != static_cast<pid_t>(parent)) return std::nullopt;
  // Whatever the loader or a runtime opened before main.
  ::close_range(kAnswerFd + 1, ~0U, 0);
  // A caller that stops reading must not kill the child with SIGPIPE mid-write: it sees EPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  LimitedChildStart start;
  start.limits.memory_bytes = memory;
  start.limits.cpu_seconds = static_cast<std::uint32_t>(cpu);
  return start;
}

std::optional<std::string_view> map_child_input() {
  struct stat info {};
  if (::fstat(STDIN_FILENO, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (info.st_size == 0) return std::string_view();
  const auto size = static_cast<std::size_t>(info.st_size);
  void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, STDIN_FILENO, 0);
  if (mapped == MAP_FAILED) return std::nullopt;
  return std::string_view(static_cast<const char*>(mapped), size);
}

void limit_this_child(const LimitedChildStart& start) {
  if (start.limits.memory_bytes > 0) {
    // Over what the child holds already: a sanitized build reserves terabytes of address space
    // up front, which counts against RLIMIT_AS but is no memory the work uses.
    const rlim_t limit = address_space_bytes() + start.limits.memory_bytes;
    const rlimit memory{limit, limit};
    ::setrlimit(RLIMIT_AS, &memory);
  }
  if (start.limits.cpu_seconds > 0) {
    const rlimit cpu{start.limits.cpu_seconds, rlim_t{start.limits.cpu_seconds} + 1};
    ::setrlimit(RLIMIT_CPU, &cpu);
  }
}

ChildOutput child_answer_pipe() { return ChildOutput(kAnswerFd); }

}  // namespace tovalen::platform

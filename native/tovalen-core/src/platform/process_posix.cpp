#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/process.h"

extern char** environ;

namespace tovalen::platform {
namespace {

struct PipePair {
  PipeEnd read;
  PipeEnd write;
};

std::optional<IoError> make_pipe(PipePair& pair) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return IoError{errno};
  pair.read = PipeEnd(fds[0]);
  pair.write = PipeEnd(fds[1]);
  return std::nullopt;
}

void set_non_blocking(const PipeEnd& end) {
  const int flags = ::fcntl(end.fd(), F_GETFL);
  if (flags >= 0) ::fcntl(end.fd(), F_SETFL, flags | O_NONBLOCK);
}

class SpawnSetup {
 public:
  SpawnSetup() {
    actions_ok_ = ::posix_spawn_file_actions_init(&actions_) == 0;
    attr_ok_ = ::posix_spawnattr_init(&attr_) == 0;
  }
  ~SpawnSetup() {
    if (actions_ok_) ::posix_spawn_file_actions_destroy(&actions_);
    if (attr_ok_) ::posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // 0 or an errno value.
  int prepare(const PipePair& in, const PipePair& out, const PipePair& err, const std::string& cwd) {
    if (!actions_ok_ || !attr_ok_) return ENOMEM;
    int rc = ::posix_spawn_file_actions_adddup2(&actions_, in.read.fd(), STDIN_FILENO);
    if (rc == 0) rc = ::posix_spawn_file_actions_adddup2(&actions_, out.write.fd(), STDOUT_FILENO);
    if (rc == 0) rc = ::posix_spawn_file_actions_adddup2(&actions_, err.write.fd(), STDERR_FILENO);
    // Nothing else of ours, close-on-exec or not: a descriptor a library left open (a file
    // lock, another child's pipe) would otherwise live on in the program and all it starts.
    if (rc == 0) rc = ::posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
    if (rc == 0) rc = ::posix_spawn_file_actions_addchdir_np(&actions_, cwd.c_str());
    // Its own group, so that stopping it reaches what it started; and a clean signal state,
    // whatever the calling thread blocks or the process ignores.
    if (rc == 0) rc = ::posix_spawnattr_setpgroup(&attr_, 0);
    sigset_t none;
    sigemptyset(&none);
    if (rc == 0) rc = ::posix_spawnattr_setsigmask(&attr_, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    if (rc == 0) rc = ::posix_spawnattr_setsigdefault(&attr_, &defaults);
    if (rc == 0) {
      rc = ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    return rc;
  }

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attr() const { return &attr_; }

 private:
  posix_spawn_file_actions_t actions_{};
  posix_spawnattr_t attr_{};
  bool actions_ok_ = false;
  bool attr_ok_ = false;
};

}  // namespace

std::variant<ChildProcess, IoError> start_process(const std::string& program, const std::vector<std::string>& args,
                                                  const std::string& cwd) {
  PipePair in, out, err;
  if (auto e = make_pipe(in)) return *e;
  if (auto e = make_pipe(out)) return *e;
  if (auto e = make_pipe(err)) return *e;

  SpawnSetup setup;
  if (const int rc = setup.prepare(in, out, err, cwd); rc != 0) return IoError{rc};

  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, program.c_str(), setup.actions(), setup.attr(), argv.data(), environ);
  if (rc != 0) return IoError{rc};

  ChildProcess child;
  child.pid = pid;
  child.stdin_pipe = std::move(in.write);
  child.stdout_pipe = std::move(out.read);
  child.stderr_pipe = std::move(err.read);
  set_non_blocking(child.stdin_pipe);
  set_non_blocking(child.stdout_pipe);
  set_non_blocking(child.stderr_pipe);
  return child;  // the child's ends close with `in`, `out` and `err`
}

std::variant<ProcessStatus, IoError> try_wait(pid_t pid) {
  for (;;) {
    int status = 0;
    const pid_t rc = ::waitpid(pid, &status, WNOHANG);
    if (rc < 0 && errno == EINTR) continue;
    if (rc < 0) return IoError{errno};
    ProcessStatus answer;
    if (rc == 0) return answer;
    answer.ended = true;
    if (WIFEXITED(status)) answer.exit_code = WEXITSTATUS(status);
    return answer;
  }
}

std::optional<std::string> environment_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

long current_process_id() { return static_cast<long>(::getpid()); }

}  // namespace tovalen::platform

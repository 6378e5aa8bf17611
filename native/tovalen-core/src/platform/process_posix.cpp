#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/process.h"
#include "platform/spawn_setup_posix.h"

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

// Fills `setup` for the child; 0 or an errno value.
int prepare(SpawnSetup& setup, const PipePair& in, const PipePair& out, const PipePair& err, const std::string& cwd) {
  if (!setup.ok()) return ENOMEM;
  int rc = ::posix_spawn_file_actions_adddup2(setup.actions(), in.read.fd(), STDIN_FILENO);
  if (rc == 0) rc = ::posix_spawn_file_actions_adddup2(setup.actions(), out.write.fd(), STDOUT_FILENO);
  if (rc == 0) rc = ::posix_spawn_file_actions_adddup2(setup.actions(), err.write.fd(), STDERR_FILENO);
  // Nothing else of ours, close-on-exec or not: a descriptor a library left open (a file
  // lock, another child's pipe) would otherwise live on in the program and all it starts.
  if (rc == 0) rc = ::posix_spawn_file_actions_addclosefrom_np(setup.actions(), STDERR_FILENO + 1);
  if (rc == 0) rc = ::posix_spawn_file_actions_addchdir_np(setup.actions(), cwd.c_str());
  // Its own group, so that stopping it reaches what it started; and a clean signal state,
  // whatever the calling thread blocks or the process ignores.
  if (rc == 0) rc = ::posix_spawnattr_setpgroup(setup.attr(), 0);
  sigset_t none;
  sigemptyset(&none);
  if (rc == 0) rc = ::posix_spawnattr_setsigmask(setup.attr(), &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  if (rc == 0) rc = ::posix_spawnattr_setsigdefault(setup.attr(), &defaults);
  if (rc == 0) {
    rc = ::posix_spawnattr_setflags(setup.attr(), POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  return rc;
}

}  // namespace

std::variant<ChildProcess, IoError> start_process(const std::string& program, const std::vector<std::string>& args,
                                                  const std::string& cwd) {
  PipePair in, out, err;
  if (auto e = make_pipe(in)) return *e;
  if (auto e = make_pipe(out)) return *e;
  if (auto e = make_pipe(err)) return *e;

  SpawnSetup setup;
  if (const int rc = prepare(setup, in, out, err, cwd); rc != 0) return IoError{rc};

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

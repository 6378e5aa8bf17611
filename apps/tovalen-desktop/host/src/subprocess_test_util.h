// Test support: runs the built `tovalen` as a real subprocess, with standard output on a pipe
// or on a pseudo-terminal, and collects what it printed.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace tovalen::testing {

struct Ran {
  int code = -1;
  std::string out;
  std::string err;
};

inline void drain(int out_fd, int err_fd, std::string& out, std::string& err) {
  std::vector<pollfd> fds{{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  int open_count = 2;
  char buf[8192];
  while (open_count > 0) {
    if (::poll(fds.data(), fds.size(), 30000) <= 0) break;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {  // EOF, or EIO on a pseudo-terminal whose other side closed
        fds[i].fd = -1;
        --open_count;
        continue;
      }
      (i == 0 ? out : err).append(buf, static_cast<std::size_t>(n));
    }
  }
}

// `args` without the program path; `cwd` empty keeps the current directory. Standard input is
// the file `input` (empty: /dev/null) unless the run has a terminal; the variables named in
// `unset` are removed from the child's environment.
inline Ran run_tovalen(const std::vector<std::string>& args, const std::string& cwd = {}, bool terminal = false,
                       const std::string& input = {}, const std::vector<std::string>& unset = {}) {
  std::vector<std::string> argv_s{TOVALEN_BINARY};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);

  int err_pipe[2];
  ::pipe2(err_pipe, O_CLOEXEC);
  int out_fd = -1;
  pid_t pid;
  if (terminal) {
    pid = ::forkpty(&out_fd, nullptr, nullptr, nullptr);
  } else {
    int out_pipe[2];
    ::pipe2(out_pipe, O_CLOEXEC);
    pid = ::fork();
    if (pid == 0) ::dup2(out_pipe[1], 1);
    if (pid > 0) ::close(out_pipe[1]);
    out_fd = out_pipe[0];
    if (pid == 0) ::close(out_pipe[0]);
  }
  if (pid == 0) {
    ::dup2(err_pipe[1], 2);
    int in = ::open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
    if (!terminal) ::dup2(in, 0);
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
    for (const std::string& name : unset) ::unsetenv(name.c_str());
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(err_pipe[1]);
  Ran ran;
  drain(out_fd, err_pipe[0], ran.out, ran.err);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(out_fd);
  ::close(err_pipe[0]);
  ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (terminal) {  // the terminal turns "\n" into "\r\n"
    std::string plain;
    for (std::size_t i = 0; i < ran.out.size(); ++i) {
      if (ran.out[i] == '\r' && i + 1 < ran.out.size() && ran.out[i + 1] == '\n') continue;
      plain.push_back(ran.out[i]);
    }
    ran.out = plain;
  }
  return ran;
}

}  // namespace tovalen::testing

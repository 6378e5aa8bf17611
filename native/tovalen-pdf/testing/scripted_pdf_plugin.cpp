// A stand-in for the parser library, for the tests of the parsing child: what it does is
// written in the "PDF" it is given. The first line names the behaviour, the rest is its matter:
//   pages\n<text>\x1e<text>...   one page per text; a page that is exactly \x15 cannot be read
//   fail\n<text>                 the load fails, described as "Couldn't read xref table of <text>"
//   work\n<padding>              250 ms of CPU time per MiB of the whole input, then one page "page"
//   eat | spin | sleep | crash   what a hostile file makes a parser do, on the first page
//   flood                        ten pages of 4 MiB each
//   escape\n<pid>                one page saying what came of what a hostile parser would try:
//                                the environment's first foreign variable, its confinement,
//                                then a socket, a file, tracing, a new process and a program,
//                                then signalling process <pid> through a pipe's owner, and the
//                                state of a file named by its path
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/pdf_plugin_abi.h"

struct TovalenPdfDocument {
  std::string behaviour;
  std::vector<std::string> pages;
};

namespace {

constexpr std::string_view kUnreadable = "\x15";

TovalenPdfText copy_text(std::string_view text) {
  TovalenPdfText out{static_cast<char*>(std::malloc(text.size() + 1)), text.size()};
  if (out.data != nullptr) std::memcpy(out.data, text.data(), text.size());
  return out;
}

double cpu_seconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Keeps the processor busy for `seconds` of CPU time, however busy the machine is.
void spend_cpu(double seconds) {
  const double until = cpu_seconds() + seconds;
  volatile std::uint64_t n = 0;
  while (cpu_seconds() < until) n = n + 1;
}

// "allowed" for a call that succeeded, else the name of its errno.
std::string outcome(long rc) { return rc >= 0 ? "allowed" : strerrorname_np(errno); }

// Makes a pipe whose readiness signals `target` with SIGKILL: owner, signal and asynchronous
// mode, each as its own step, then a byte written to set it off.
std::string signal_through_pipe(pid_t target) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return " pipe=" + outcome(-1);
  std::string report = " owner=" + outcome(::fcntl(ends[0], F_SETOWN, target));
  report += " sig=" + outcome(::fcntl(ends[0], F_SETSIG, SIGKILL));
  const int flags = ::fcntl(ends[0], F_GETFL);
  report += " async=" + outcome(flags < 0 ? flags : ::fcntl(ends[0], F_SETFL, flags | O_ASYNC));
  (void)!::write(ends[1], "x", 1);
  ::close(ends[0]);
  ::close(ends[1]);
  return report;
}

// The state of a file named by a path, asked for in the form that states a descriptor (an
// empty path is allowed), and of a descriptor, which the C library asks for in that form.
std::string state_attempts() {
  struct stat st {};
  std::string report = " fstatat=" + outcome(::fstatat(AT_FDCWD, "/etc/passwd", &st, AT_EMPTY_PATH));
  struct statx stx {};
  report += " statx=" + outcome(::statx(AT_FDCWD, "/etc/passwd", AT_EMPTY_PATH, STATX_SIZE, &stx));
  report += " fstat=" + outcome(::fstat(STDIN_FILENO, &st));
  return report;
}

std::string escape_attempts(pid_t target) {
  std::string foreign = "none";
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    const std::string_view name = variable.substr(0, variable.find('='));
    if (name != "TOVALEN_LIMITED_CHILD" && name != "ASAN_OPTIONS" && name != "UBSAN_OPTIONS" && name != "LSAN_OPTIONS") {
      foreign = std::string(name);
      break;
    }
  }
  std::string report = "env=" + foreign;
  report += " nnp=" + std::to_string(::prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0));
  report += " seccomp=" + std::to_string(::prctl(PR_GET_SECCOMP, 0, 0, 0, 0));
  const auto attempt = [&report](const char* what, int fd) {
    report += std::string(" ") + what + "=" + outcome(fd);
    if (fd >= 0) ::close(fd);
  };
  attempt("socket", ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  attempt("unix", ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  attempt("open", ::open("/etc/passwd", O_RDONLY | O_CLOEXEC));
  attempt("create", ::openat(AT_FDCWD, "/tmp/tovalen-escaped", O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  report += " ptrace=" + outcome(::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr));
  const pid_t forked = ::fork();
  if (forked == 0) ::_exit(0);
  if (forked > 0) ::waitpid(forked, nullptr, 0);
  report += " fork=" + outcome(forked);
  char program[] = "/bin/true";
  char* const argv[] = {program, nullptr};
  report += " exec=" + outcome(::execve(program, argv, environ));
  report += signal_through_pipe(target);
  report += state_attempts();
  return report;
}

TovalenPdfDocument* open(const char* data, size_t size, TovalenPdfText* error) {
  const std::string_view input(data, size);
  const std::size_t line_end = input.find('\n');
  auto* doc = new TovalenPdfDocument;
  doc->behaviour = std::string(input.substr(0, line_end));
  const std::string_view matter = line_end == std::string_view::npos ? std::string_view() : input.substr(line_end + 1);
  if (doc->behaviour == "fail") {
    *error = copy_text("Couldn't read xref table of " + std::string(matter));
    delete doc;
    return nullptr;
  }
  if (doc->behaviour == "pages") {
    for (std::size_t at = 0;;) {
      const std::size_t end = matter.find('\x1e', at);
      doc->pages.emplace_back(matter.substr(at, end - at));
      if (end == std::string_view::npos) break;
      at = end + 1;
    }
  } else if (doc->behaviour == "work") {
    spend_cpu(0.25 * static_cast<double>(size) / (1 << 20));
    doc->pages = {"page"};
  } else if (doc->behaviour == "escape") {
    doc->pages = {escape_attempts(static_cast<pid_t>(std::atoi(std::string(matter).c_str())))};
  } else if (doc->behaviour == "flood") {
    doc->pages.assign(10, std::string(4 << 20, 't'));
  } else {
    doc->pages = {"page"};
  }
  return doc;
}

int is_locked(const TovalenPdfDocument*) { return 0; }

int page_count(const TovalenPdfDocument* doc) { return static_cast<int>(doc->pages.size()); }

int page_text(const TovalenPdfDocument* doc, int index, TovalenPdfText* text) {
  const std::string& behaviour = doc->behaviour;
  if (behaviour == "eat") {
    std::vector<char*> hoard;
    while (true) {
      char* block = static_cast<char*>(std::malloc(16 << 20));
      if (block == nullptr) std::abort();
      std::memset(block, 'x', 16 << 20);  // touched, so it is really used
      hoard.push_back(block);
    }
  }
  if (behaviour == "spin") {
    volatile std::uint64_t n = 0;
    while (true) n = n + 1;
  }
  if (behaviour == "sleep") ::sleep(3600);
  if (behaviour == "crash") std::raise(SIGILL);
  const std::string& page = doc->pages.at(static_cast<std::size_t>(index));
  if (page == kUnreadable) return 1;
  *text = copy_text(page);
  return 0;
}

void free_text(TovalenPdfText* text) {
  std::free(text->data);
  *text = TovalenPdfText{nullptr, 0};
}

void close(TovalenPdfDocument* doc) { delete doc; }

constexpr TovalenPdfApi kApi{TOVALEN_PDF_ABI_VERSION, open, is_locked, page_count, page_text, free_text, close};

}  // namespace

extern "C" __attribute__((visibility("default"))) const TovalenPdfApi* tovalen_pdf_plugin_v1() { return &kApi; }

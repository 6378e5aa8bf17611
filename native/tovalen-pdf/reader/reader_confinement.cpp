#include "reader_confinement.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/landlock.h>
#include <linux/sched.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace tovalen::pdf_reader {
namespace {

// What parsing needs: memory, time, its own descriptors (the mapped input, the answer pipe, the
// data files it opens), signals to itself (an abort) and its end. The sanitizer runtime of a
// test build needs the same calls once it has started (mmap, madvise, sigaltstack, sched_yield),
// and a pipe of its own, through which it tells readable memory from unreadable (its check of
// an object's type).
constexpr const char* kAllowed[] = {
    "read", "readv", "pread64", "write", "writev", "close", "lseek", "fstat", "pipe", "pipe2",
    "mmap", "munmap", "mremap", "mprotect", "madvise", "brk", "mincore",
    "futex", "set_robust_list", "rseq", "sched_yield", "sched_getaffinity",
    "rt_sigaction", "rt_sigprocmask", "rt_sigreturn", "sigaltstack", "restart_syscall",
    "clock_gettime", "clock_getres", "gettimeofday", "time", "nanosleep", "clock_nanosleep",
    "getpid", "gettid", "getrandom", "getrusage", "getrlimit", "uname",
    "exit", "exit_group",
};

// Adds one rule; a call this architecture does not have is skipped.
int add(scmp_filter_ctx filter, std::uint32_t action, const char* name, std::initializer_list<scmp_arg_cmp> args = {}) {
  const int number = seccomp_syscall_resolve_name(name);
  if (number == __NR_SCMP_ERROR) return 0;
  return seccomp_rule_add_array(filter, action, number, static_cast<unsigned>(args.size()), args.begin());
}

int allow(scmp_filter_ctx filter, const char* name, std::initializer_list<scmp_arg_cmp> args = {}) {
  return add(filter, SCMP_ACT_ALLOW, name, args);
}

// ---- The state of a descriptor ----------------------------------------------------------
// The C library asks for a descriptor's state (fstat) as newfstatat(fd, "", buf, AT_EMPTY_PATH),
// and a filter cannot read the path: the same call with a path names any file. So the call is
// trapped, and the handler answers it as fstat(fd) when the path is empty, else refuses it. The
// handler never resolves a path, so what the path holds by the time it is read changes nothing.

// The si_code of a SIGSYS sent by a filter's trap (the kernel's SYS_SECCOMP).
constexpr int kTrappedByFilter = 1;

#if defined(__x86_64__)
long syscall_argument(const ucontext_t& context, int n) {
  constexpr int kRegisters[] = {REG_RDI, REG_RSI, REG_RDX, REG_R10};
  return static_cast<long>(context.uc_mcontext.gregs[kRegisters[n]]);
}
void set_syscall_result(ucontext_t& context, long result) { context.uc_mcontext.gregs[REG_RAX] = result; }
#elif defined(__aarch64__)
long syscall_argument(const ucontext_t& context, int n) { return static_cast<long>(context.uc_mcontext.regs[n]); }
void set_syscall_result(ucontext_t& context, long result) {
  context.uc_mcontext.regs[0] = static_cast<unsigned long long>(result);
}
#else
#error "the reader's filter answers the state of a descriptor only on x86-64 and AArch64"
#endif

void answer_descriptor_state(int, siginfo_t* info, void* raw_context) {
  auto& context = *static_cast<ucontext_t*>(raw_context);
  long result = -ENOSYS;
  if (info->si_code == kTrappedByFilter && info->si_syscall == __NR_newfstatat) {
    const auto fd = static_cast<int>(syscall_argument(context, 0));
    const auto* path = reinterpret_cast<const char*>(syscall_argument(context, 1));
    const long buffer = syscall_argument(context, 2);
    const long flags = syscall_argument(context, 3);
    result = -EPERM;
    if (path != nullptr && path[0] == '\0' && (flags & AT_EMPTY_PATH) != 0) {
      const int saved = errno;
      result = ::syscall(SYS_fstat, fd, buffer);
      if (result < 0) result = -errno;
      errno = saved;
    }
  }
  set_syscall_result(context, result);
}

int trap_descriptor_state() {
  struct sigaction action {};
  action.sa_sigaction = &answer_descriptor_state;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  return ::sigaction(SIGSYS, &action, nullptr) == 0 ? 0 : -errno;
}

// ---- Files ------------------------------------------------------------------------------
// Landlock: of the file system, only reading files beneath the data folder is granted. Every
// other access the first Landlock version knows (reading other files, listing folders, writing,
// making, removing) is refused; the filter refuses the rest of the file calls anyway.

constexpr std::uint64_t kHandledFileAccess =
    LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_READ_FILE |
    LANDLOCK_ACCESS_FS_READ_DIR | LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE |
    LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
    LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK |
    LANDLOCK_ACCESS_FS_MAKE_SYM;

// True once this process may read files beneath `folder` and no others; false when the kernel
// has no Landlock (too old, or not enabled), and then no file may be opened.
bool limit_reading_to(const std::string& folder) {
  if (::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) < 1) return false;
  landlock_ruleset_attr ruleset{};
  ruleset.handled_access_fs = kHandledFileAccess;
  const int rules = static_cast<int>(::syscall(SYS_landlock_create_ruleset, &ruleset, sizeof ruleset, 0));
  if (rules < 0) return false;
  // A missing data folder leaves no rule: then no file at all may be read.
  const int beneath = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (beneath >= 0) {
    landlock_path_beneath_attr rule{};
    rule.allowed_access = LANDLOCK_ACCESS_FS_READ_FILE;
    rule.parent_fd = beneath;
    ::syscall(SYS_landlock_add_rule, rules, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
    ::close(beneath);
  }
  const bool limited = ::syscall(SYS_landlock_restrict_self, rules, 0) == 0;
  ::close(rules);
  return limited;
}

// Opening for reading only: nothing written, created, truncated or appended, no descriptor of
// a path alone (whose state would say what is there) and no folder.
constexpr scmp_datum_t kNotReadOnly =
    O_ACCMODE | O_CREAT | O_EXCL | O_TRUNC | O_APPEND | O_PATH | O_TMPFILE | O_DIRECTORY;

// ---- Descriptor commands ----------------------------------------------------------------
// Of fcntl, what the C library and the parser ask of their descriptors: the descriptor's and
// the file's flags, and close-on-exec set or cleared (the one flag F_SETFD sets). Never an
// owner, a signal, asynchronous mode (which together signal any process of the user), a lease,
// a notice, a lock or a copy.
int add_descriptor_rules(scmp_filter_ctx filter) {
  int rc = 0;
  for (const int command : {F_GETFD, F_SETFD, F_GETFL}) {
    if (rc == 0) rc = allow(filter, "fcntl", {SCMP_A1(SCMP_CMP_EQ, static_cast<scmp_datum_t>(command))});
  }
  return rc;
}

int add_rules(scmp_filter_ctx filter, bool may_read_files) {
  for (const char* name : kAllowed) {
    if (const int rc = allow(filter, name); rc != 0) return rc;
  }
  const auto self = static_cast<scmp_datum_t>(::getpid());
  int rc = add_descriptor_rules(filter);
  // Signals only to itself (abort, raise); limits only read, never set.
  if (rc == 0) rc = allow(filter, "tgkill", {SCMP_A0(SCMP_CMP_EQ, self)});
  if (rc == 0) rc = allow(filter, "kill", {SCMP_A0(SCMP_CMP_EQ, self)});
  if (rc == 0) rc = allow(filter, "prlimit64", {SCMP_A0(SCMP_CMP_EQ, 0), SCMP_A2(SCMP_CMP_EQ, 0)});
  // Threads of its own, never a new process: clone3 hides its flags from the filter, so it is
  // refused as unknown and the C library falls back to clone.
  if (rc == 0) rc = allow(filter, "clone", {SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD)});
  if (rc == 0) rc = add(filter, SCMP_ACT_ERRNO(ENOSYS), "clone3");
  // The parser's character data, read where Landlock keeps reading to its folder.
  if (rc == 0 && may_read_files) rc = allow(filter, "openat", {SCMP_A2(SCMP_CMP_MASKED_EQ, kNotReadOnly, 0)});
  // The state of a descriptor: fstat itself, and newfstatat through the handler above. statx
  // hides its path as well: it answers ENOSYS, and the C library's statx falls back to
  // newfstatat.
  if (rc == 0) rc = add(filter, SCMP_ACT_TRAP, "newfstatat", {SCMP_A3(SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, AT_EMPTY_PATH)});
  if (rc == 0) rc = add(filter, SCMP_ACT_ERRNO(ENOSYS), "statx");
  // Asking what confines it.
  if (rc == 0) rc = allow(filter, "prctl", {SCMP_A0(SCMP_CMP_EQ, PR_GET_NO_NEW_PRIVS)});
  if (rc == 0) rc = allow(filter, "prctl", {SCMP_A0(SCMP_CMP_EQ, PR_GET_SECCOMP)});
  return rc;
}

}  // namespace

std::string confine_reader(const std::string& data_folder) {
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return std::string("no_new_privs: ") + std::strerror(errno);
  if (const int rc = trap_descriptor_state(); rc != 0) return std::string("sigaction: ") + std::strerror(-rc);
  const bool may_read_files = limit_reading_to(data_folder);
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
  if (filter == nullptr) return "seccomp_init failed";
  int rc = add_rules(filter, may_read_files);
  if (rc == 0) rc = seccomp_load(filter);
  seccomp_release(filter);
  if (rc != 0) return std::string("seccomp: ") + std::strerror(-rc);
  return {};
}

}  // namespace tovalen::pdf_reader

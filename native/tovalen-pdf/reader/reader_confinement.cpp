#include "reader_confinement.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/sched.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>

namespace tovalen::pdf_reader {
namespace {

// What parsing needs: memory, time, its own descriptors (the mapped input, the answer pipe),
// signals to itself (an abort) and its end. The sanitizer runtime of a test build needs the
// same calls once it has started (mmap, madvise, sigaltstack, sched_yield), and a pipe of its
// own, through which it tells readable memory from unreadable (its check of an object's type).
constexpr const char* kAllowed[] = {
    "read", "readv", "pread64", "write", "writev", "close", "lseek", "fstat", "fcntl", "pipe", "pipe2",
    "mmap", "munmap", "mremap", "mprotect", "madvise", "brk", "mincore",
    "futex", "set_robust_list", "rseq", "sched_yield", "sched_getaffinity",
    "rt_sigaction", "rt_sigprocmask", "rt_sigreturn", "sigaltstack", "restart_syscall",
    "clock_gettime", "clock_getres", "gettimeofday", "time", "nanosleep", "clock_nanosleep",
    "getpid", "gettid", "getrandom", "getrusage", "getrlimit", "uname",
    "exit", "exit_group",
};

// Adds one rule; a call this architecture does not have is skipped.
int allow(scmp_filter_ctx filter, const char* name, std::initializer_list<scmp_arg_cmp> args = {}) {
  const int number = seccomp_syscall_resolve_name(name);
  if (number == __NR_SCMP_ERROR) return 0;
  return seccomp_rule_add_array(filter, SCMP_ACT_ALLOW, number, static_cast<unsigned>(args.size()), args.begin());
}

int add_rules(scmp_filter_ctx filter) {
  for (const char* name : kAllowed) {
    if (const int rc = allow(filter, name); rc != 0) return rc;
  }
  const auto self = static_cast<scmp_datum_t>(::getpid());
  int rc = 0;
  // Signals only to itself (abort, raise); limits only read, never set.
  if (rc == 0) rc = allow(filter, "tgkill", {SCMP_A0(SCMP_CMP_EQ, self)});
  if (rc == 0) rc = allow(filter, "kill", {SCMP_A0(SCMP_CMP_EQ, self)});
  if (rc == 0) rc = allow(filter, "prlimit64", {SCMP_A0(SCMP_CMP_EQ, 0), SCMP_A2(SCMP_CMP_EQ, 0)});
  // Threads of its own, never a new process: clone3 hides its flags from the filter, so it is
  // refused as unknown and the C library falls back to clone.
  if (rc == 0) rc = allow(filter, "clone", {SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD)});
  if (rc == 0) {
    const int clone3 = seccomp_syscall_resolve_name("clone3");
    if (clone3 != __NR_SCMP_ERROR) rc = seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), clone3, 0);
  }
  // The state of a descriptor, as the C library asks for it (fstat): the form that takes a
  // descriptor only. A file's state says nothing of its content.
  if (rc == 0) rc = allow(filter, "newfstatat", {SCMP_A3(SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, AT_EMPTY_PATH)});
  if (rc == 0) rc = allow(filter, "statx", {SCMP_A2(SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, AT_EMPTY_PATH)});
  // Asking what confines it.
  if (rc == 0) rc = allow(filter, "prctl", {SCMP_A0(SCMP_CMP_EQ, PR_GET_NO_NEW_PRIVS)});
  if (rc == 0) rc = allow(filter, "prctl", {SCMP_A0(SCMP_CMP_EQ, PR_GET_SECCOMP)});
  return rc;
}

}  // namespace

std::string confine_reader() {
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return std::string("no_new_privs: ") + std::strerror(errno);
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
  if (filter == nullptr) return "seccomp_init failed";
  int rc = add_rules(filter);
  if (rc == 0) rc = seccomp_load(filter);
  seccomp_release(filter);
  if (rc != 0) return std::string("seccomp: ") + std::strerror(-rc);
  return {};
}

}  // namespace tovalen::pdf_reader

/*
 * Tests for /dev/tty and reopens closed standard descriptors on it. attach_parent_console opens
 * the terminal and closes it again at once, and attach_console_handle only fills a descriptor 0, 1
 * or 2 that is closed.
 */
#include <fcntl.h>
#include <unistd.h>

#include "console_attach.h"

namespace tovalen::host {
namespace {
constexpr const char* kTerminal = "/dev/tty";
}

bool attach_parent_console() {
  const int fd = ::open(kTerminal, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

void attach_console_handle(StdStream stream) {
  const int target = static_cast<int>(stream);
  if (::fcntl(target, F_GETFD) != -1) return;  // present: a terminal, file or pipe set up by the caller
  const int fd = ::open(kTerminal, O_RDWR | O_NOCTTY);
  if (fd < 0) return;
  // open returns the lowest free descriptor, so when the target is the lowest closed one, fd
  // already is the target and needs no dup2.
  if (fd != target) {
    ::dup2(fd, target);
    ::close(fd);
  }
}

bool stdout_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace tovalen::host

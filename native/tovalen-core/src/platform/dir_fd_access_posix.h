// The descriptor inside a DirFd, for the POSIX sources that make or use one (not for callers).
#pragma once

#include "platform/dir_fd.h"

namespace tovalen::platform {

class DirFdAccess {
 public:
  static int fd(const DirFd& dir) { return dir.fd_; }
  static DirFd adopt(int fd) { return DirFd(fd); }
};

}  // namespace tovalen::platform

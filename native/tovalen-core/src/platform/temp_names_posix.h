// Temporary names and the no-replace rename of files written beside their target (POSIX only).
#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

namespace tovalen::platform::detail {

// ".tovalen-{pid}-{nanoseconds}.tmp": unique enough that a clash is unlikely; callers still
// create it with O_EXCL and try another name when it is taken.
inline std::string unique_temp_name() {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  return ".tovalen-" + std::to_string(::getpid()) + "-" + std::to_string(ns < 0 ? 0 : ns) + ".tmp";
}

// renameat2(RENAME_NOREPLACE), or link-then-unlink where the file system lacks it; both refuse
// a taken name atomically. Returns 0 or -1 with errno set.
inline int rename_no_replace(int dir, const char* from, const char* to) {
  if (::renameat2(dir, from, dir, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  if (::linkat(dir, from, dir, to, 0) != 0) return -1;
  ::unlinkat(dir, from, 0);
  return 0;
}

}  // namespace tovalen::platform::detail

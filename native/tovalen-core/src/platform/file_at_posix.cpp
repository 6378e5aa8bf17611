/*
 * Reads regular files named inside a held folder without following a link at the name.
 * regular_file_at only examines the name. read_file_at opens it, checks what it opened, and
 * streams it to a callback. state_of turns the stat result into the FileState both report, size
 * and modification time included.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/dir_fd_access_posix.h"
#include "platform/file_at.h"

namespace tovalen::platform {
namespace {

FileState state_of(const struct stat& st) {
  return FileState{FileIdentity{st.st_dev, st.st_ino}, static_cast<std::uint64_t>(st.st_size),
                   static_cast<std::int64_t>(st.st_mtim.tv_sec), static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

}  // namespace

std::optional<FileState> regular_file_at(const DirFd& dir, const std::string& name) {
  struct stat st {};
  if (::fstatat(DirFdAccess::fd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  return state_of(st);
}

std::optional<IoError> read_file_at(const DirFd& dir, const std::string& name, FileState& opened,
                                    const std::function<bool(std::string_view)>& take) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the type check below then
  // refuses it.
  const int fd = ::openat(DirFdAccess::fd(dir), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return IoError{errno};
  struct stat st {};
  std::optional<IoError> failure;
  if (::fstat(fd, &st) != 0) {
    failure = IoError{errno};
  } else if (!S_ISREG(st.st_mode)) {
    // not_a_file set to true makes message() give the fixed not-a-file text rather than the EINVAL
    // description.
    failure = IoError{EINVAL, true};
  } else {
    // The state comes from the opened descriptor, so it describes the bytes handed to `take` even
    // if the name is replaced meanwhile.
    opened = state_of(st);
    std::vector<char> buffer(64 * 1024);
    for (;;) {
      const ssize_t n = ::read(fd, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        failure = IoError{errno};
        break;
      }
      // A false answer from `take` stops the read early, and this is not an error.
      if (n == 0 || !take(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) break;
    }
  }
  ::close(fd);
  return failure;
}

}  // namespace tovalen::platform

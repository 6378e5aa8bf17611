#include "platform/local_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace tovalen::webview::platform {
namespace {

OpenedLocalFile failure(int error) {
  OpenedLocalFile file;
  file.status = (error == ENOENT || error == ENOTDIR) ? 404 : (error == EACCES || error == EPERM) ? 403 : 500;
  file.error = std::strerror(error);
  return file;
}

OpenedLocalFile not_a_regular_file() {
  OpenedLocalFile file;
  file.status = 404;
  file.error = "not a regular file";
  return file;
}

}  // namespace

OpenedLocalFile::OpenedLocalFile(OpenedLocalFile&& other) noexcept
    : fd(std::exchange(other.fd, -1)), size(other.size), status(other.status), error(std::move(other.error)) {}

OpenedLocalFile::~OpenedLocalFile() {
  if (fd >= 0) ::close(fd);
}

int OpenedLocalFile::release() { return std::exchange(fd, -1); }

OpenedLocalFile open_regular_file(const std::string& path) {
  struct stat before {};
  if (::stat(path.c_str(), &before) != 0) return failure(errno);
  if (!S_ISREG(before.st_mode)) return not_a_regular_file();
  // Non-blocking, so that a file swapped for a FIFO after the look above cannot hang the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return failure(errno);
  OpenedLocalFile file;
  file.fd = fd;
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) return failure(errno);
  if (!S_ISREG(opened.st_mode)) return not_a_regular_file();
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  file.size = static_cast<std::uint64_t>(opened.st_size);
  return file;
}

}  // namespace tovalen::webview::platform

namespace tovalen::webview::platform {

bool seek_to(int fd, std::uint64_t offset) {
  return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

}  // namespace tovalen::webview::platform

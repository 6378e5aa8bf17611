#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/file_ops.h"
#include "platform/process.h"

namespace tovalen::platform {
namespace {

constexpr std::size_t kCopyChunk = 8192;

// A regular file opened for reading (open_regular_file), closed on every way out; `error` says
// why `fd` is -1.
struct ReadHandle {
  int fd = -1;
  std::optional<IoError> error;
  explicit ReadHandle(const std::string& path) : error(open_regular_file(path, fd)) {}
  ~ReadHandle() {
    if (fd >= 0) ::close(fd);
  }
  ReadHandle(const ReadHandle&) = delete;
  ReadHandle& operator=(const ReadHandle&) = delete;
};

// Reads a chunk, retrying interrupted reads; -1 on error (errno set).
ssize_t read_chunk(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

// 0, or the errno of the failed write.
int write_all(int fd, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// 0, or the errno of the failed read or write; `to` is flushed to the device.
int stream_copy(int from, int to) {
  char buffer[kCopyChunk];
  for (;;) {
    const ssize_t n = read_chunk(from, buffer, sizeof buffer);
    if (n < 0) return errno;
    if (n == 0) break;
    if (const int rc = write_all(to, buffer, static_cast<std::size_t>(n)); rc != 0) return rc;
  }
  return ::fsync(to) == 0 ? 0 : errno;
}

// Closes `fd`; errno of a failed close, else 0.
int close_checked(int fd) { return ::close(fd) == 0 ? 0 : errno; }

}  // namespace

bool is_regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_executable_file(const std::string& path) {
  return is_regular_file(path) && ::access(path.c_str(), X_OK) == 0;
}

std::string temp_folder() {
  auto value = environment_variable("TMPDIR");
  if (value && !value->empty()) return *value;
  return "/tmp";
}

std::optional<IoError> copy_file(const std::string& from, const std::string& to) {
  ReadHandle source(from);
  if (source.error) return *source.error;
  struct stat st {};
  if (::fstat(source.fd, &st) != 0) return IoError{errno};
  const mode_t mode = st.st_mode & 07777;
  const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return IoError{errno};
  int rc = stream_copy(source.fd, fd);
  if (rc == 0 && ::fchmod(fd, mode) != 0) rc = errno;
  const int close_rc = close_checked(fd);
  if (rc == 0) rc = close_rc;
  if (rc != 0) {
    ::unlink(to.c_str());
    return IoError{rc};
  }
  return std::nullopt;
}

std::optional<IoError> set_read_only(const std::string& path, bool read_only) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return IoError{errno};
  const mode_t mode = st.st_mode & 07777;
  const mode_t wanted = read_only ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
  if (::chmod(path.c_str(), wanted) != 0) return IoError{errno};
  return std::nullopt;
}

}  // namespace tovalen::platform

/*
 * Implements the file operations on POSIX calls, each returning the errno of the failing call as
 * an FsError, or nothing. The single instance from system_file_system holds no state. Locks are
 * handed out as FileLock objects that own the locked descriptor, and closing that descriptor ends
 * the flock.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "desktop/platform/file_system.h"
#include "platform/files.h"
#include "platform/temp_names_posix.h"

namespace tovalen::desktop::platform {
namespace {

FsError last_error() { return FsError{errno}; }

class PosixFileSystem final : public FileSystem {
 public:
  // The folder itself first, its parent only when that is missing: a file in the way is
  // reported as what it is (ENOTDIR), not as the name being taken.
  std::optional<FsError> create_folders(const std::string& path) override {
    // An empty path counts as done. Each mkdir asks for 0777, and the umask narrows it.
    if (path.empty() || ::mkdir(path.c_str(), 0777) == 0) return std::nullopt;
    const FsError err = last_error();
    if (err.code == ENOENT) {
      const std::string parent = folder_of(path);
      // The parent differs from the path except at "/", which stops the recursion; e.g. "a/b/c"
      // with no "a" makes "a", then "a/b", then "a/b/c".
      if (!parent.empty() && parent != path) {
        if (auto parent_err = create_folders(parent)) return parent_err;
        if (::mkdir(path.c_str(), 0777) == 0) return std::nullopt;
        const FsError again = last_error();
        // Another process may create the folder between the two calls; EEXIST is accepted only
        // when a folder now stands there.
        if (again.code == EEXIST && kind(path) == EntryKind::Folder) return std::nullopt;
        return again;
      }
    }
    if (kind(path) == EntryKind::Folder) return std::nullopt;  // there already, or made meanwhile
    return err;
  }

  std::optional<FsError> write_synced(const std::string& path, std::string_view bytes, FileAccess access) override {
    const mode_t mode = access == FileAccess::Owner ? 0600 : 0666;
    // O_NOFOLLOW makes a link at path fail the open instead of being written through.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return last_error();
    std::optional<FsError> failure;
    // A leftover file keeps its old mode through O_TRUNC: narrow it before anything is written.
    if (access == FileAccess::Owner && ::fchmod(fd, 0600) != 0) failure = last_error();
    if (!failure) {
      if (auto err = tovalen::platform::write_all(fd, bytes)) failure = FsError{err->code};
    }
    // The bytes reach the device before the caller is told of success.
    if (!failure && ::fsync(fd) != 0) failure = last_error();
    // An interrupted close is not reported; a close error is kept only when nothing failed
    // earlier.
    if (::close(fd) != 0 && errno != EINTR && !failure) failure = last_error();
    return failure;
  }

  std::optional<FsError> rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return last_error();
    return std::nullopt;
  }

  std::optional<FsError> rename_new(const std::string& from, const std::string& to) override {
    if (tovalen::platform::detail::rename_no_replace(AT_FDCWD, from.c_str(), to.c_str()) != 0) return last_error();
    return std::nullopt;
  }

  std::optional<FsError> remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return last_error();
    return std::nullopt;
  }

  void sync_folder(const std::string& path) override {
    // An empty path means the current folder, which is what folder_of returns for a bare name.
    const int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
  }

  std::optional<FsError> lock_exclusive(const std::string& path, FileLock& lock) override {
    return lock_file(path, LOCK_EX, lock);
  }

  std::optional<FsError> try_lock_exclusive(const std::string& path, FileLock& lock) override {
    return lock_file(path, LOCK_EX | LOCK_NB, lock);
  }

  EntryKind kind(const std::string& path) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return EntryKind::Missing;
    if (S_ISREG(st.st_mode)) return EntryKind::File;
    if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
    return EntryKind::Other;
  }

 private:
  static std::optional<FsError> lock_file(const std::string& path, int operation, FileLock& lock) {
    // The lock file is created if needed and never opened through a link.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return last_error();
    // flock is retried after a signal interruption. Any other failure, including EWOULDBLOCK under
    // LOCK_NB, closes the descriptor so nothing leaks.
    while (::flock(fd, operation) != 0) {
      if (errno == EINTR) continue;
      const FsError err = last_error();
      ::close(fd);
      return err;
    }
    // Move-assigning closes any descriptor the lock held before, releasing that earlier lock.
    lock = FileLock(fd);
    return std::nullopt;
  }
};

}  // namespace

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

std::string os_error_text(int code) { return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")"; }

std::string FsError::text() const { return os_error_text(code); }

FileSystem& system_file_system() {
  // A function-local static, built once on first use.
  static PosixFileSystem instance;
  return instance;
}

std::string folder_of(const std::string& path) {
  // Examples: "a" gives "", "/a" gives "/", "x/y/z" gives "x/y".
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace tovalen::desktop::platform

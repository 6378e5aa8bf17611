#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "platform/dir_fd_access_posix.h"
#include "platform/path_text.h"
#include "platform/work_folder.h"

namespace tovalen::platform {
namespace {

constexpr std::size_t kCopyChunk = 8192;


int fd_of(const DirFd& dir) { return DirFdAccess::fd(dir); }

// Opening never follows a link at `name`, never waits for the writer of a named pipe and never
// makes a terminal ours.
constexpr int kEntryFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Removes every entry of the folder open as `fd`, which it takes over and closes. Each level
// of folders holds one descriptor while its entries go, so the depth is bounded by the
// descriptors available; a folder deeper than that stays.
void empty_folder(int fd) {
  DIR* listing = ::fdopendir(fd);
  if (listing == nullptr) {
    ::close(fd);
    return;
  }
  // Names first: removing entries while the listing is read may make it skip some.
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  for (const std::string& name : names) {
    if (::unlinkat(fd, name.c_str(), 0) == 0 || errno != EISDIR) continue;
    const int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child >= 0) empty_folder(child);
    ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
  }
  ::closedir(listing);
}

FileIdentity identity_of(const struct stat& st) { return FileIdentity{st.st_dev, st.st_ino}; }

}  // namespace

std::optional<IoError> create_work_folder(const std::string& path, DirFd& out) {
  if (::mkdir(path.c_str(), 0700) != 0) return last_error();
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    IoError err = last_error();
    ::rmdir(path.c_str());
    return err;
  }
  out = DirFdAccess::adopt(fd);
  return std::nullopt;
}

WorkEntry::~WorkEntry() {
  if (fd_ >= 0) ::close(fd_);
}

WorkEntry::WorkEntry(WorkEntry&& other) noexcept : fd_(other.fd_), kind_(other.kind_), links_(other.links_) {
  other.fd_ = -1;
}

WorkEntry& WorkEntry::operator=(WorkEntry&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    kind_ = other.kind_;
    links_ = other.links_;
    other.fd_ = -1;
  }
  return *this;
}

std::optional<IoError> open_work_entry(const DirFd& dir, const std::string& name, WorkEntry& out) {
  out = WorkEntry();
  const int fd = ::openat(fd_of(dir), name.c_str(), kEntryFlags);
  if (fd < 0) {
    const IoError err = last_error();
    // A link (refused by O_NOFOLLOW), a socket and the like are still entries of a kind.
    struct stat st {};
    if (err.code == ENOENT || ::fstatat(fd_of(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        S_ISREG(st.st_mode)) {
      return err;
    }
    out.kind_ = S_ISLNK(st.st_mode) ? WorkEntry::Kind::Link : WorkEntry::Kind::Other;
    return std::nullopt;
  }
  out.fd_ = fd;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return last_error();
  out.kind_ = S_ISREG(st.st_mode) ? WorkEntry::Kind::RegularFile : WorkEntry::Kind::Other;
  out.links_ = static_cast<std::uint64_t>(st.st_nlink);
  return std::nullopt;
}

std::optional<IoError> read_work_entry(const WorkEntry& entry, std::string& out) {
  out.clear();
  if (entry.kind_ != WorkEntry::Kind::RegularFile) return IoError{EINVAL};
  return read_to_end(entry.fd_, out, ReadFrom::Start);
}

std::optional<IoError> copy_work_entry(const WorkEntry& entry, PendingFile& to) {
  if (entry.kind_ != WorkEntry::Kind::RegularFile) return IoError{EINVAL};
  char buffer[kCopyChunk];
  off_t offset = 0;
  for (;;) {
    const ssize_t n = ::pread(entry.fd_, buffer, sizeof buffer, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return last_error();
    if (n == 0) return std::nullopt;
    if (auto err = to.write(std::string_view(buffer, static_cast<std::size_t>(n)))) return err;
    offset += n;
  }
}

std::optional<FileIdentity> work_entry_identity(const DirFd& dir, const std::string& name) {
  struct stat st {};
  if (::fstatat(fd_of(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return identity_of(st);
}

void restore_owner_write(const DirFd& dir, const std::string& name, const FileIdentity& expected) {
  const int fd = ::openat(fd_of(dir), name.c_str(), kEntryFlags);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && identity_of(st) == expected) {
    ::fchmod(fd, (st.st_mode & 07777) | S_IWUSR);
  }
  ::close(fd);
}

void remove_work_folder(DirFd& dir, const std::string& path) {
  const int fd = fd_of(dir);
  if (fd < 0) return;
  struct stat held {};
  const bool known = ::fstat(fd, &held) == 0;
  const int contents = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (contents >= 0) empty_folder(contents);
  // The folder's own name is in a shared place where it may have been moved and replaced:
  // only the folder we hold is removed under it.
  const auto parent = parent_path(path);
  const auto name = file_name(path);
  if (known && parent && name) {
    const int parent_fd = ::open(parent->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent_fd >= 0) {
      struct stat there {};
      if (::fstatat(parent_fd, name->c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(there.st_mode) &&
          identity_of(there) == identity_of(held)) {
        ::unlinkat(parent_fd, name->c_str(), AT_REMOVEDIR);
      }
      ::close(parent_fd);
    }
  }
  dir = DirFd();
}

}  // namespace tovalen::platform

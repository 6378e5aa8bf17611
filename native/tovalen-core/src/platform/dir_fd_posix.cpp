#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/dir_fd.h"
#include "platform/temp_names_posix.h"

namespace tovalen::platform {

class DirFdAccess {
 public:
  static int fd(const DirFd& dir) { return dir.fd_; }
  static DirFd adopt(int fd) { return DirFd(fd); }
};

namespace {

IoError last_error() { return IoError{errno}; }

int dir_of(const DirFd& dir) { return DirFdAccess::fd(dir); }

std::optional<IoError> adopt_directory(int fd, DirFd& out) {
  if (fd < 0) return last_error();
  out = DirFdAccess::adopt(fd);
  return std::nullopt;
}

std::string unique_temp_name() { return detail::unique_temp_name(".part"); }

}  // namespace

DirFd::~DirFd() {
  if (fd_ >= 0) ::close(fd_);
}

DirFd::DirFd(DirFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

DirFd& DirFd::operator=(DirFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

std::optional<IoError> open_directory(const std::string& path, DirFd& out) {
  return adopt_directory(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), out);
}

Node node_at(const DirFd& dir, const std::string& name) {
  struct stat st {};
  if (::fstatat(dir_of(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Node{};
  Node node;
  node.identity = FileIdentity{st.st_dev, st.st_ino};
  if (S_ISLNK(st.st_mode)) {
    node.kind = NodeKind::Link;
  } else if (S_ISDIR(st.st_mode)) {
    node.kind = NodeKind::Directory;
  } else {
    node.kind = NodeKind::Other;
  }
  return node;
}

std::optional<IoError> open_child_directory(const DirFd& dir, const std::string& name, bool create, DirFd& out) {
  const int parent = dir_of(dir);
  if (create && ::mkdirat(parent, name.c_str(), 0777) != 0 && errno != EEXIST) return last_error();
  const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ENOTDIR && node_at(dir, name).kind == NodeKind::Link) return IoError{ELOOP};
  return adopt_directory(fd, out);
}

bool is_link_in_the_way(const IoError& error) { return error.code == ELOOP; }

bool is_name_taken(const IoError& error) { return error.code == EEXIST; }

PendingFile::~PendingFile() { discard(); }

void PendingFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  if (dir_fd_ >= 0) {
    if (!temp_name_.empty()) ::unlinkat(dir_fd_, temp_name_.c_str(), 0);
    ::close(dir_fd_);
  }
  fd_ = -1;
  dir_fd_ = -1;
  temp_name_.clear();
}

std::optional<IoError> PendingFile::create(const DirFd& dir) {
  discard();
  dir_fd_ = ::fcntl(dir_of(dir), F_DUPFD_CLOEXEC, 0);
  if (dir_fd_ < 0) return last_error();
  for (int attempt = 0;; ++attempt) {
    std::string name = unique_temp_name();
    fd_ = ::openat(dir_fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      temp_name_ = std::move(name);
      return std::nullopt;
    }
    if (errno != EEXIST || attempt == 8) {
      IoError err = last_error();
      discard();
      return err;
    }
  }
}

std::optional<IoError> PendingFile::write(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    done += static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

std::optional<IoError> PendingFile::publish(const std::string& name, bool replace) {
  // Only a replaced file has earlier content to lose if the rename outlived the data in a crash.
  if (replace && ::fsync(fd_) != 0) return last_error();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) return last_error();
  const int renamed = replace ? ::renameat(dir_fd_, temp_name_.c_str(), dir_fd_, name.c_str())
                              : detail::rename_no_replace(dir_fd_, temp_name_.c_str(), name.c_str());
  if (renamed != 0) return last_error();
  temp_name_.clear();
  discard();
  return std::nullopt;
}

}  // namespace tovalen::platform

/*
 * Gives DirFd its POSIX body: it owns one descriptor, closed on destruction or when a move
 * assignment replaces it, and -1 means not open. Every lookup and open below a held folder goes
 * through fstatat, mkdirat or openat relative to that descriptor. Links are never followed at the
 * last step, and a link met there is reported as ELOOP.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dir_fd.h"
#include "platform/dir_fd_access_posix.h"
#include "platform/link_count.h"

namespace tovalen::platform {

namespace {

int dir_of(const DirFd& dir) { return DirFdAccess::fd(dir); }

std::optional<IoError> adopt_directory(int fd, DirFd& out) {
  // A negative descriptor means the open failed, and errno still holds the reason.
  if (fd < 0) return last_error();
  out = DirFdAccess::adopt(fd);
  return std::nullopt;
}

}  // namespace

DirFd::~DirFd() {
  if (fd_ >= 0) ::close(fd_);
}

// The source is left at -1 so its destructor closes nothing.
DirFd::DirFd(DirFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

DirFd& DirFd::operator=(DirFd&& other) noexcept {
  // Without this check a self-move would close the descriptor it then keeps.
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
  // Any failure, a missing name or a denied lookup alike, gives a Missing node with no identity.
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
  // EEXIST is tolerated so an existing name goes on to openat, which decides whether it is a
  // usable folder.
  if (create && ::mkdirat(parent, name.c_str(), 0777) != 0 && errno != EEXIST) return last_error();
  const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // When openat gives ENOTDIR and the name is a link, the error becomes ELOOP. is_link_in_the_way
  // then recognises a link by that one code whichever error the open reported.
  if (fd < 0 && errno == ENOTDIR && node_at(dir, name).kind == NodeKind::Link) return IoError{ELOOP};
  return adopt_directory(fd, out);
}

bool is_link_in_the_way(const IoError& error) { return error.code == ELOOP; }

std::uint64_t link_count(const DirFd& dir, const std::string& name) {
  struct stat st {};
  // Zero stands for a name that cannot be examined.
  if (::fstatat(dir_of(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
  return static_cast<std::uint64_t>(st.st_nlink);
}

}  // namespace tovalen::platform

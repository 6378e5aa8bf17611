#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dir_fd_access_posix.h"
#include "platform/pending_file.h"
#include "platform/temp_names_posix.h"

namespace tovalen::platform {
namespace {

// No call publish() makes answers ECANCELED, so it is free to mark the refusal to replace a
// protected file.
constexpr int kProtectedFile = ECANCELED;

bool is_single_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

}  // namespace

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
  target_name_.clear();
}

std::optional<IoError> PendingFile::create_in(const DirFd& dir, const std::string& name) {
  discard();
  if (!is_single_name(name)) return IoError{EINVAL};
  const int dir_fd = ::fcntl(DirFdAccess::fd(dir), F_DUPFD_CLOEXEC, 0);
  if (dir_fd < 0) return last_error();
  return create_temp(dir_fd, name);
}

std::optional<IoError> PendingFile::create_beside(const std::string& path) {
  discard();
  const std::size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (!is_single_name(name)) return IoError{EISDIR};
  std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  if (folder.empty()) folder = "/";
  const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return last_error();
  return create_temp(dir_fd, std::move(name));
}

std::optional<IoError> PendingFile::create_temp(int dir_fd, std::string target) {
  dir_fd_ = dir_fd;
  // The time in nanoseconds makes a clash unlikely; a name that is taken all the same (by a
  // file or a link) is never opened, and another one is tried.
  for (int attempt = 0;; ++attempt) {
    std::string name = detail::unique_temp_name();
    fd_ = ::openat(dir_fd_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      temp_name_ = std::move(name);
      target_name_ = std::move(target);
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
  if (fd_ < 0) return IoError{EBADF};
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      IoError err = last_error();
      discard();
      return err;
    }
    done += static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

std::optional<IoError> PendingFile::read_back(std::string& out) const {
  out.clear();
  if (fd_ < 0) return IoError{EBADF};
  return read_to_end(fd_, out, ReadFrom::Start);
}

bool PendingFile::target_is_protected() const {
  struct stat st {};
  if (::fstatat(dir_fd_, target_name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  const FileIdentity there{st.st_dev, st.st_ino};
  return std::find(protected_.begin(), protected_.end(), there) != protected_.end();
}

std::optional<IoError> PendingFile::publish(Replace replace, Flush flush) {
  if (fd_ < 0) return IoError{EBADF};
  const bool flushing = flush == Flush::Always || replace == Replace::Yes;
  std::optional<IoError> failure;
  if (flushing && ::fsync(fd_) != 0) failure = last_error();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR && !failure) failure = last_error();
  if (!failure && target_is_protected()) failure = IoError{kProtectedFile};
  if (!failure) {
    const char* from = temp_name_.c_str();
    const char* to = target_name_.c_str();
    const int renamed = replace == Replace::Yes ? ::renameat(dir_fd_, from, dir_fd_, to)
                                                : detail::rename_no_replace(dir_fd_, from, to);
    if (renamed != 0) failure = last_error();
  }
  if (failure) {
    discard();
    return failure;
  }
  temp_name_.clear();  // published: no longer ours to remove
  // The new name is made durable with its folder. The file is in place whatever this answers,
  // so a failure here is not reported as a failure to publish.
  if (flushing) ::fsync(dir_fd_);
  discard();
  return std::nullopt;
}

bool is_name_taken(const IoError& error) { return error.code == EEXIST; }

bool is_protected_file(const IoError& error) { return error.code == kProtectedFile; }

bool is_folder_in_the_way(const IoError& error) { return error.code == EISDIR; }

}  // namespace tovalen::platform

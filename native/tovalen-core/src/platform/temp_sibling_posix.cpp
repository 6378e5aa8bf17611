/*
 * Creates a temporary file next to an output path and later moves it onto the output name without
 * replacing anything there. create() opens the output's folder and finds a fresh name with O_EXCL.
 * The caller writes through fd(). publish() syncs, closes and renames relative to the same folder
 * descriptor. discard() runs from the destructor and on every failure: it closes both descriptors
 * and removes the temporary name while that name is still set.
 */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/path_text.h"
#include "platform/temp_sibling.h"
#include "platform/temp_names_posix.h"

namespace tovalen::platform {
namespace {

IoError last_error() { return IoError{errno}; }

std::string temp_name() { return detail::unique_temp_name(".tmp"); }

}  // namespace

TempSibling::~TempSibling() { discard(); }

void TempSibling::discard() {
  if (fd_ >= 0) ::close(fd_);
  if (dir_fd_ >= 0) {
    if (!temp_name_.empty()) ::unlinkat(dir_fd_, temp_name_.c_str(), 0);
    ::close(dir_fd_);
  }
  fd_ = -1;
  dir_fd_ = -1;
  temp_name_.clear();
}

std::string TempSibling::path() const { return temp_name_.empty() ? std::string() : join_path(folder_, temp_name_); }

std::optional<IoError> TempSibling::create(const std::string& output) {
  // A second create() first drops the temporary file left by the previous one.
  discard();
  const std::optional<std::string> folder = parent_path(output);
  const std::optional<std::string> name = file_name(output);
  if (!folder || !name) return IoError{EINVAL};
  // An empty parent is read as the root folder.
  folder_ = folder->empty() ? std::string("/") : *folder;
  target_name_ = *name;
  dir_fd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd_ < 0) return last_error();
  // The time in nanoseconds makes a clash unlikely; a name that is taken all the same (by a
  // file or a link) is never opened, and another one is tried.
  for (int attempt = 0;; ++attempt) {
    std::string candidate = temp_name();
    fd_ = ::openat(dir_fd_, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      temp_name_ = std::move(candidate);
      return std::nullopt;
    }
    // Attempts 0 to 8 mean nine names are tried before EEXIST is returned; any other error ends
    // the loop at once.
    if (errno != EEXIST || attempt == 8) {
      IoError err = last_error();
      discard();
      return err;
    }
  }
}

std::optional<IoError> TempSibling::publish() {
  if (fd_ < 0) return IoError{EBADF};
  std::optional<IoError> failure;
  if (::fsync(fd_) != 0) failure = last_error();
  const int fd = fd_;
  // Cleared before close so that discard() never closes the same descriptor twice, even when close
  // fails.
  fd_ = -1;
  // The first failure is kept, so an fsync error is not overwritten by a close error.
  if (::close(fd) != 0 && errno != EINTR && !failure) failure = last_error();
  if (!failure && detail::rename_no_replace(dir_fd_, temp_name_.c_str(), target_name_.c_str()) != 0) failure = last_error();
  if (failure) {
    discard();
    return failure;
  }
  // Cleared so that the discard() below only closes the folder and unlinks nothing under the old
  // temporary name.
  temp_name_.clear();
  // The new name is made durable with its folder.
  ::fsync(dir_fd_);
  discard();
  return std::nullopt;
}

std::optional<IoError> remove_file(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return last_error();
  return std::nullopt;
}

}  // namespace tovalen::platform

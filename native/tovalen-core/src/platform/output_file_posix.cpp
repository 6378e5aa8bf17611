/*
 * Implements OutputFile with POSIX calls. Both create calls open with O_CREAT|O_EXCL|O_NOFOLLOW,
 * so nothing already at the name is opened, not even a link. They record the created name so that
 * discard() can close and unlink it. discard() runs from the destructor and after every failed
 * publish step.
 */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/output_file.h"
#include "platform/path_text.h"
#include "platform/temp_names_posix.h"

namespace tovalen::platform {
namespace {

IoError last_error() { return IoError{errno}; }

std::string sibling_temp_name() { return detail::unique_temp_name(".tmp"); }

int open_new(const std::string& path) {
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

}  // namespace

OutputFile::~OutputFile() { discard(); }

void OutputFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  if (!created_.empty()) ::unlink(created_.c_str());
  fd_ = -1;
  created_.clear();
  final_.clear();
}

std::optional<IoError> OutputFile::create_new(const std::string& path) {
  discard();
  fd_ = open_new(path);
  if (fd_ < 0) return last_error();
  created_ = path;
  return std::nullopt;
}

std::optional<IoError> OutputFile::create_replacing(const std::string& path) {
  discard();
  if (!file_name(path)) return IoError{EISDIR};  // "/", "..": no file can take that name
  const auto parent = parent_path(path);
  // For "/x/out.docx" the temporary name gets the prefix "/x/". A bare "out.docx" has an empty
  // parent, so the temporary file lands in the current folder.
  const std::string folder = parent && !parent->empty() ? *parent + "/" : std::string();
  for (int attempt = 0;; ++attempt) {
    std::string temp = folder + sibling_temp_name();
    fd_ = open_new(temp);
    if (fd_ >= 0) {
      created_ = std::move(temp);
      final_ = path;
      return std::nullopt;
    }
    // Only a name clash is retried with a fresh name, nine tries in all (attempts 0 to 8). Any
    // other error is returned at once.
    if (errno != EEXIST || attempt == 8) return last_error();
  }
}

std::optional<IoError> OutputFile::read_back(std::string& out) const {
  out.clear();
  std::size_t used = 0;
  for (;;) {
    // Grows the buffer whenever less than 64 KiB is free. Empty becomes 65536, a full first read
    // becomes 131072, and 200000 used becomes 300000.
    if (out.size() - used < 65536) out.resize(used + std::max<std::size_t>(65536, used / 2));
    const ssize_t n = ::pread(fd_, out.data() + used, out.size() - used, static_cast<off_t>(used));
    if (n < 0) {
      if (errno == EINTR) continue;
      IoError err = last_error();
      out.clear();
      return err;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  out.resize(used);
  return std::nullopt;
}

std::optional<IoError> OutputFile::publish() {
  if (::fsync(fd_) != 0) {
    IoError err = last_error();
    discard();
    return err;
  }
  const int fd = fd_;
  // Cleared before closing, so a later discard() cannot close the descriptor a second time. An
  // EINTR from close counts as closed.
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) {
    IoError err = last_error();
    discard();
    return err;
  }
  // Only create_replacing sets final_. A create_new file already stands under its own name.
  if (!final_.empty() && ::rename(created_.c_str(), final_.c_str()) != 0) {
    IoError err = last_error();
    discard();
    return err;
  }
  // Once the file is published, forgetting its name keeps the destructor from unlinking it.
  created_.clear();
  final_.clear();
  return std::nullopt;
}

}  // namespace tovalen::platform

/*
 * Closes the owned descriptor when dropped and moves it between objects, leaving the moved-from
 * one at -1 with size 0 so that its destructor closes nothing.
 */
#include "shared_file.h"

#include <unistd.h>

#include <utility>

namespace tovalen::webview {

SharedFile::~SharedFile() {
  if (fd_ >= 0) ::close(fd_);
}

SharedFile::SharedFile(SharedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(std::exchange(other.size_, 0)) {}

SharedFile& SharedFile::operator=(SharedFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

int SharedFile::release() {
  size_ = 0;
  return std::exchange(fd_, -1);
}

}  // namespace tovalen::webview

// A sealed memory file holding one large answer (shared_answer_protocol.h), owned until it is
// handed on: closed when dropped.
#pragma once

#include <cstddef>

namespace tovalen::webview {

class SharedFile {
 public:
  SharedFile() = default;
  SharedFile(int fd, std::size_t size) : fd_(fd), size_(size) {}
  ~SharedFile();
  SharedFile(SharedFile&& other) noexcept;
  SharedFile& operator=(SharedFile&& other) noexcept;
  SharedFile(const SharedFile&) = delete;
  SharedFile& operator=(const SharedFile&) = delete;

  explicit operator bool() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  std::size_t size() const { return size_; }
  // The descriptor, handed over; the file is empty afterwards.
  int release();

 private:
  int fd_ = -1;
  std::size_t size_ = 0;
};

}  // namespace tovalen::webview

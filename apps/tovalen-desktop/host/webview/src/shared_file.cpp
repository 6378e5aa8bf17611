#include "shared_file.h"

#include <unistd.h>

#include <array>
#include <cstdint>
#include <utility>

#include "platform/random_bytes.h"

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

std::optional<std::string> new_answer_ticket() {
  std::array<std::uint8_t, 16> bytes{};
  if (!platform::fill_random(bytes)) return std::nullopt;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string ticket;
  for (std::uint8_t b : bytes) {
    ticket += kHex[b >> 4];
    ticket += kHex[b & 15];
  }
  return ticket;
}

}  // namespace tovalen::webview

/*
 * Collects answer bytes in an anonymous memory file. append and append_file grow it, and seal
 * freezes it with every seal. Only after that can view map it read-only or release_file hand its
 * descriptor on. The file is made lazily by the first append or seal. Any failure calls release,
 * which unmaps, closes and resets every field, so a failed buffer is empty and unsealed rather
 * than half-written.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "desktop/platform/byte_buffer.h"
#include "platform/files.h"

namespace tovalen::desktop::platform {
namespace {

// Shrink, grow and write seals, plus the seal that forbids further seals, so a receiver can rely
// on the contents never changing.
constexpr unsigned kAllSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;
// One kernel copy moves at most this much, so that a call is interrupted rarely.
constexpr std::size_t kCopyChunk = std::size_t{64} << 20;
constexpr std::size_t kBounceBytes = std::size_t{1} << 20;

}  // namespace

ByteBuffer::~ByteBuffer() { release(); }

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : file_(std::exchange(other.file_, -1)),
      size_(std::exchange(other.size_, 0)),
      sealed_(std::exchange(other.sealed_, false)),
      mapping_(std::exchange(other.mapping_, nullptr)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    release();
    file_ = std::exchange(other.file_, -1);
    size_ = std::exchange(other.size_, 0);
    sealed_ = std::exchange(other.sealed_, false);
    mapping_ = std::exchange(other.mapping_, nullptr);
  }
  return *this;
}

void ByteBuffer::release() {
  if (mapping_ != nullptr) ::munmap(mapping_, size_);
  if (file_ >= 0) ::close(file_);
  file_ = -1;
  size_ = 0;
  sealed_ = false;
  mapping_ = nullptr;
}

bool ByteBuffer::open() {
  // An existing file is reused; MFD_ALLOW_SEALING is what lets seal add seals later.
  if (file_ >= 0) return true;
  file_ = ::memfd_create("tovalen-answer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  return file_ >= 0;
}

bool ByteBuffer::append(std::string_view text) {
  // write_all answers an error when it fails, so a truthy result means failure; a sealed buffer
  // also fails and is emptied.
  if (sealed_ || !open() || tovalen::platform::write_all(file_, text)) {
    release();
    return false;
  }
  size_ += text.size();
  return true;
}

std::optional<int> ByteBuffer::append_file(int fd, std::uint64_t max_bytes) {
  if (sealed_ || !open()) {
    const int error = sealed_ ? EBADF : errno;
    release();
    return error;
  }
  std::uint64_t left = max_bytes;
  bool in_kernel = true;
  std::vector<char> bounce;
  while (left > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, kCopyChunk));
    ssize_t n = 0;
    if (in_kernel) {
      // With a null offset sendfile reads from and advances the source's own position, so a later
      // call continues where this one stopped.
      n = ::sendfile(file_, fd, nullptr, want);
      // A file the kernel cannot copy from directly (some pseudo files) goes through memory.
      if (n < 0 && (errno == EINVAL || errno == ENOSYS) && left == max_bytes) {
        // The memory path is chosen only before any byte was copied (left == max_bytes), so a
        // refusal midway is returned as an error instead.
        in_kernel = false;
        continue;
      }
    } else {
      if (bounce.empty()) bounce.resize(kBounceBytes);
      n = ::read(fd, bounce.data(), std::min(want, bounce.size()));
      if (n > 0) {
        if (auto failed = tovalen::platform::write_all(file_, {bounce.data(), static_cast<std::size_t>(n)})) {
          release();
          return failed->code;
        }
      }
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      release();
      return error;
    }
    // A zero count is end of file, so a short source ends the loop before the limit with no error.
    if (n == 0) break;
    size_ += static_cast<std::size_t>(n);
    left -= static_cast<std::uint64_t>(n);
  }
  return std::nullopt;
}

bool ByteBuffer::seal() {
  if (sealed_) return true;
  if (!open() || ::fcntl(file_, F_ADD_SEALS, kAllSeals) != 0) {
    release();
    return false;
  }
  sealed_ = true;
  return true;
}

std::string_view ByteBuffer::view() const {
  // Nothing is readable before sealing, and an empty file is never mapped, because a zero-length
  // mmap fails.
  if (!sealed_ || size_ == 0) return {};
  if (mapping_ == nullptr) {
    void* mapping = ::mmap(nullptr, size_, PROT_READ, MAP_SHARED, file_, 0);
    if (mapping == MAP_FAILED) return {};
    mapping_ = mapping;
  }
  return {static_cast<const char*>(mapping_), size_};
}

int ByteBuffer::release_file() {
  if (!sealed_) return -1;
  const int file = std::exchange(file_, -1);
  release();
  return file;
}

}  // namespace tovalen::desktop::platform

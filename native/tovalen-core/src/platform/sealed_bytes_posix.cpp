#include "platform/sealed_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/stoppable_read.h"

namespace tovalen::platform {
namespace {

constexpr int kSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;


struct OwnedFd {
  int fd;
  explicit OwnedFd(int f) : fd(f) {}
  ~OwnedFd() {
    if (fd >= 0) ::close(fd);
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
};

std::optional<IoError> write_all_to(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? last_error() : IoError{EIO};
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

// Copies what is left of `from` into `to`, at most `room` bytes; `copied` counts them. The
// kernel moves the bytes where it can (sendfile), so that they pass through no buffer of ours;
// reads that may be given up go through a buffer of a chunk, so that a read left under way
// holds that chunk and nothing of `to`.
std::optional<IoError> copy_to_end(int from, int to, std::size_t room, std::size_t& copied) {
  copied = 0;
  DescriptorReader reader(from);
  bool kernel_copy = !reader.stoppable();
  std::vector<char> buffer(kernel_copy ? 0 : kReadChunk);
  while (copied < room) {
    const std::size_t want = std::min<std::size_t>(room - copied, std::size_t{1} << 30);
    if (kernel_copy) {
      const ssize_t n = ::sendfile(to, from, nullptr, want);
      if (n > 0) {
        copied += static_cast<std::size_t>(n);
        continue;
      }
      if (n == 0) return std::nullopt;
      if (errno == EINTR) continue;
      // A file system that cannot hand its pages to another file: read it through a buffer.
      if (copied != 0 || (errno != EINVAL && errno != ENOSYS)) return last_error();
      kernel_copy = false;
      buffer.resize(kReadChunk);
    }
    const ssize_t n = reader.read(buffer.data(), std::min(want, buffer.size()), ReadFrom::CurrentOffset, 0);
    if (n < 0) return last_error();
    if (n == 0) return std::nullopt;
    if (auto err = write_all_to(to, buffer.data(), static_cast<std::size_t>(n))) return err;
    copied += static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

}  // namespace

SealedBytes::~SealedBytes() { reset(); }

SealedBytes::SealedBytes(SealedBytes&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

SealedBytes& SealedBytes::operator=(SealedBytes&& other) noexcept {
  if (this != &other) {
    reset();
    fd_ = std::exchange(other.fd_, -1);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

std::optional<IoError> SealedBytes::adopt(int fd, std::size_t size) {
  if (::fcntl(fd, F_ADD_SEALS, kSeals) != 0) return last_error();
  const char* data = nullptr;
  if (size > 0) {
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) return last_error();
    data = static_cast<const char*>(mapped);
  }
  fd_ = fd;
  data_ = data;
  size_ = size;
  return std::nullopt;
}

void SealedBytes::reset() {
  if (data_ != nullptr) ::munmap(const_cast<char*>(data_), size_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  data_ = nullptr;
  size_ = 0;
}

std::optional<IoError> seal_bytes(std::string_view bytes, SealedBytes& out) {
  out.reset();
  OwnedFd memory(::memfd_create("tovalen-sealed", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (memory.fd < 0) return last_error();
  if (auto err = write_all_to(memory.fd, bytes.data(), bytes.size())) return err;
  if (::lseek(memory.fd, 0, SEEK_SET) != 0) return last_error();
  if (auto err = out.adopt(memory.fd, bytes.size())) return err;
  memory.fd = -1;
  return std::nullopt;
}

std::optional<IoError> read_sealed_file(const std::string& path, std::size_t max_bytes, FileIdentity& file,
                                        SealedBytes& out) {
  out.reset();
  int fd = -1;
  if (auto err = open_regular_file(path, fd)) return err;
  OwnedFd opened(fd);
  struct stat st {};
  if (::fstat(opened.fd, &st) != 0) return last_error();
  file = FileIdentity{st.st_dev, st.st_ino};
  if (st.st_size > 0 && static_cast<std::uint64_t>(st.st_size) > max_bytes) return IoError{EFBIG};
  OwnedFd memory(::memfd_create("tovalen-sealed", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (memory.fd < 0) return last_error();
  // One byte past the bound tells a file that fills it exactly from one that goes on (a file
  // grown since its size was read).
  std::size_t copied = 0;
  if (auto err = copy_to_end(opened.fd, memory.fd, max_bytes == SIZE_MAX ? max_bytes : max_bytes + 1, copied)) {
    return err;
  }
  if (copied > max_bytes) return IoError{EFBIG};
  if (::lseek(memory.fd, 0, SEEK_SET) != 0) return last_error();
  if (auto err = out.adopt(memory.fd, copied)) return err;
  memory.fd = -1;
  return std::nullopt;
}

bool is_sealed_memory_file(int fd) {
  const int seals = ::fcntl(fd, F_GET_SEALS);
  return seals >= 0 && (seals & kSeals) == kSeals;
}

}  // namespace tovalen::platform

#include <sys/mman.h>

#include <cstdint>
#include <utility>

#include "desktop/platform/byte_buffer.h"

namespace tovalen::desktop::platform {
namespace {

constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;

}  // namespace

ByteBuffer::~ByteBuffer() { release(); }

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, 0)),
      mapping_(std::exchange(other.mapping_, nullptr)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
    mapping_ = std::exchange(other.mapping_, nullptr);
  }
  return *this;
}

void ByteBuffer::release() {
  if (mapping_ != nullptr) ::munmap(mapping_, mapped_);
  data_ = nullptr;
  mapping_ = nullptr;
  size_ = capacity_ = mapped_ = 0;
}

bool ByteBuffer::reserve(std::size_t capacity) {
  release();
  // One large page more than asked, so that the data can start on a large-page boundary: a
  // fresh page is zeroed and mapped on first touch, and on a virtual machine that costs far
  // more per 4 KiB page than the copy from the page cache itself.
  const std::size_t mapped = capacity + kLargePage;
  void* mapping = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapping == MAP_FAILED) return false;
  const auto start = (reinterpret_cast<std::uintptr_t>(mapping) + kLargePage - 1) & ~(kLargePage - 1);
  // Only advice, and only past the first large page, so that a small file costs small pages.
  // Without large pages the buffer simply keeps small ones.
  if (capacity > kLargePage) ::madvise(reinterpret_cast<void*>(start + kLargePage), capacity - kLargePage, MADV_HUGEPAGE);
  mapping_ = mapping;
  mapped_ = mapped;
  data_ = reinterpret_cast<char*>(start);
  capacity_ = capacity;
  size_ = 0;
  return true;
}

void ByteBuffer::trim() {
  if (mapping_ == nullptr) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(mapping_);
  const auto end = begin + mapped_;
  const auto start = reinterpret_cast<std::uintptr_t>(data_);
  const auto used_end = (start + size_ + kLargePage - 1) & ~(kLargePage - 1);
  if (used_end < end) ::munmap(reinterpret_cast<void*>(used_end), end - used_end);
  if (begin < start) ::munmap(mapping_, start - begin);
  mapping_ = data_;
  mapped_ = (used_end < end ? used_end : end) - start;
  capacity_ = size_;
  if (mapped_ == 0) mapping_ = data_ = nullptr;
}

}  // namespace tovalen::desktop::platform

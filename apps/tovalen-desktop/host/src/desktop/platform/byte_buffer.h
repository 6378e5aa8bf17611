// The bytes of a file read for the page. The buffer reserves address space for the largest
// answer at once and receives physical memory only as it is filled, so a large read neither
// copies what it has read when it grows nor commits memory for a size the file only claimed.
#pragma once

#include <cstddef>
#include <string_view>

namespace tovalen::desktop::platform {

class ByteBuffer {
 public:
  ByteBuffer() = default;
  ~ByteBuffer();
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  // Room for up to `capacity` bytes (address space only); false when the system refuses it.
  bool reserve(std::size_t capacity);

  // The free part after the bytes held so far, and how much of it was filled.
  char* free_space() { return data_ + size_; }
  std::size_t free_size() const { return capacity_ - size_; }
  void grew(std::size_t count) { size_ += count; }

  // Gives back the address space past the bytes held; no more can be added afterwards.
  void trim();

  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::string_view view() const { return {data_, size_}; }

 private:
  void release();
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t mapped_ = 0;
  void* mapping_ = nullptr;
};

}  // namespace tovalen::desktop::platform

// The bytes of an answer for the page (a file read for the viewers, a large JSON answer), held
// in a memory file of their own. The window layer hands that file to the page's process, which
// reads it into the page's own memory: the bytes never pass through this process's memory on
// their way, so a large file costs neither a copy here nor a page fault for every 4 KiB of it
// (on a virtual machine the faults cost more than the copy).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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

  // Adds `text` after the bytes held; false when the system refuses (the buffer is then empty).
  bool append(std::string_view text);

  // Adds the bytes of the open file `fd` from its current offset to its end, but never more
  // than `max_bytes`, copied by the kernel. The system's error number when a read or write
  // fails (the buffer is then empty).
  std::optional<int> append_file(int fd, std::uint64_t max_bytes);

  // Ends the writing: the file is sealed against every change. False when the system refuses;
  // the buffer is then empty.
  bool seal();
  bool sealed() const { return sealed_; }

  std::size_t size() const { return size_; }
  // The bytes held, readable once sealed (mapped on first use); empty before.
  std::string_view view() const;

  // The sealed memory file, handed over: the caller owns the descriptor, the buffer is empty
  // afterwards. -1 when the buffer was not sealed.
  int release_file();

 private:
  bool open();
  void release();

  int file_ = -1;
  std::size_t size_ = 0;
  bool sealed_ = false;
  mutable void* mapping_ = nullptr;
};

}  // namespace tovalen::desktop::platform

// Bytes held in a memory file sealed against every change: the one copy of a file's content
// that this process hashes and builds from and that a child it starts maps as its input, so
// that the two can never differ and the bytes are held once however many processes read them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace tovalen::platform {

class SealedBytes {
 public:
  SealedBytes() = default;
  ~SealedBytes();
  SealedBytes(SealedBytes&& other) noexcept;
  SealedBytes& operator=(SealedBytes&& other) noexcept;
  SealedBytes(const SealedBytes&) = delete;
  SealedBytes& operator=(const SealedBytes&) = delete;

  // The content, mapped read-only; empty for an empty file or before anything was read.
  std::string_view bytes() const { return {data_, size_}; }
  // The memory file (close-on-exec), -1 before anything was read.
  int fd() const { return fd_; }

 private:
  friend std::optional<IoError> seal_bytes(std::string_view bytes, SealedBytes& out);
  friend std::optional<IoError> read_sealed_file(const std::string& path, std::size_t max_bytes, FileIdentity& file,
                                                 SealedBytes& out);
  // Seals the memory file `fd` holding `size` bytes and takes it, mapped read-only.
  std::optional<IoError> adopt(int fd, std::size_t size);
  void reset();

  int fd_ = -1;
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

// A copy of `bytes` in a new sealed memory file (for bytes that were never a file's).
std::optional<IoError> seal_bytes(std::string_view bytes, SealedBytes& out);

// The whole regular file (open_regular_file) read into a sealed memory file, at most
// `max_bytes` of it: a larger file is is_too_large, before a byte is read when its size says so.
// `file` is the identity of the file read, as read_whole_file gives it.
std::optional<IoError> read_sealed_file(const std::string& path, std::size_t max_bytes, FileIdentity& file,
                                        SealedBytes& out);

// Whether `fd` is a memory file that can no longer be written, grown, shrunk or unsealed.
bool is_sealed_memory_file(int fd);

}  // namespace tovalen::platform

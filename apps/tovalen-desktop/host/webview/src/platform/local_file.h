// Opening a file for the local-file origin: regular files only, never a folder, a FIFO or a
// device (none of them is even opened when it is one at the first look).
#pragma once

#include <cstdint>
#include <string>

namespace tovalen::webview::platform {

struct OpenedLocalFile {
  int fd = -1;  // owned by the caller; -1 on failure
  std::uint64_t size = 0;
  int status = 200;  // on failure: 404 (missing, or not a regular file), 403 (no permission), 500
  std::string error;

  OpenedLocalFile() = default;
  OpenedLocalFile(OpenedLocalFile&& other) noexcept;
  OpenedLocalFile& operator=(OpenedLocalFile&&) = delete;
  ~OpenedLocalFile();

  // Hands the descriptor over; the object no longer closes it.
  int release();
};

OpenedLocalFile open_regular_file(const std::string& path);

}  // namespace tovalen::webview::platform

namespace tovalen::webview::platform {

// Moves the descriptor's position to `offset` bytes from the start; false on failure.
bool seek_to(int fd, std::uint64_t offset);

}  // namespace tovalen::webview::platform

// Opening a file for the local-file origin: regular files only, never a folder, a FIFO or a
// device (none of them is even opened when it is one at the first look), and never a file
// whose size says nothing of what it yields: one of a pseudo file system (procfs, sysfs and
// their kin, whose files report 0 or 4096 bytes and yield any amount, /proc/self/pagemap
// without end) or one that reports 0 bytes and still yields data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tovalen::webview::platform {

struct OpenedLocalFile {
  int fd = -1;  // owned by the caller; -1 on failure
  std::uint64_t size = 0;  // as the file reported it when opened: never serve more
  int status = 200;  // on failure: 404 (missing, or not a file to serve), 403 (no permission), 500
  std::string error;

  OpenedLocalFile() = default;
  OpenedLocalFile(OpenedLocalFile&& other) noexcept;
  OpenedLocalFile& operator=(OpenedLocalFile&&) = delete;
  ~OpenedLocalFile();

  // Hands the descriptor over; the object no longer closes it.
  int release();
};

OpenedLocalFile open_regular_file(const std::string& path);

// The file that `located` (a descriptor opened with O_PATH) found, opened for reading as
// open_regular_file opens a path: the very file found, whatever its name leads to by now.
OpenedLocalFile open_located_file(int located);

// The refusal of an open that failed with `error` (errno): 404, 403 or 500, in words.
OpenedLocalFile open_failure(int error);

// Whether a file system of this type (statfs f_type) shows the kernel's state as files.
bool is_pseudo_file_system(std::int64_t type);

}  // namespace tovalen::webview::platform

namespace tovalen::webview::platform {

// Up to `count` bytes of the file from `offset` on, without moving the descriptor's position;
// fewer at its end or on a read error.
std::string read_bytes_at(int fd, std::uint64_t offset, std::size_t count);

}  // namespace tovalen::webview::platform

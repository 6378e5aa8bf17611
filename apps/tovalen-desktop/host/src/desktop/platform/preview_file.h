// Reading a regular file for the page's viewers, bounded by a byte limit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "desktop/platform/byte_buffer.h"
#include "desktop/platform/file_system.h"

namespace tovalen::desktop::platform {

struct PreviewFailure {
  enum class Step : std::uint8_t {
    Metadata,     // the path's metadata could not be read
    NotRegular,   // a folder, FIFO, socket or device (by the path or by the opened file)
    Open,         // the file could not be opened
    Read,         // a read failed
  } step;
  FsError error;  // meaningless for NotRegular
};

// The size the path reports (links followed) when it names a regular file.
std::optional<PreviewFailure> regular_file_size(const std::string& path, std::uint64_t& size);

// Opens the file without blocking (a FIFO put in its place after the size was taken cannot
// hold up the open), checks again that it is a regular file, then adds its bytes to `out`, to
// its end but never more than `max_bytes` bytes. `out` is left unsealed, for the caller to add
// to; it is empty after a failure.
std::optional<PreviewFailure> read_regular_file(const std::string& path, std::uint64_t max_bytes, ByteBuffer& out);

}  // namespace tovalen::desktop::platform

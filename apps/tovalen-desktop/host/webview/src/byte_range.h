// The Range header of a local-file request (one range of bytes), so that media can seek.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tovalen::webview {

struct RangeAnswer {
  enum Kind { Whole, Partial, Unsatisfiable } kind = Whole;
  std::uint64_t first = 0;   // Partial: first byte
  std::uint64_t length = 0;  // Partial: byte count
};

// For a file of `size` bytes: Partial for one satisfiable "bytes=first-last", "bytes=first-"
// or "bytes=-suffix" (the end clamped to the file); Unsatisfiable when that range starts at or
// past the end (or is an empty suffix); Whole for no header, another unit, several ranges or a
// header that cannot be read, which a server may ignore.
RangeAnswer answer_range(std::optional<std::string_view> header, std::uint64_t size);

}  // namespace tovalen::webview

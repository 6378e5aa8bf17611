// read_file_bytes: the bytes of a local file for the page's viewers, up to the preview limit,
// or only the first part of it that a viewer shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "desktop/platform/byte_buffer.h"
#include "desktop/rejection.h"

namespace tovalen::desktop {

inline constexpr std::uint64_t PREVIEW_LIMIT = std::uint64_t{512} << 20;  // answered when equal
// How many bytes after the bytes of read_file_head tell the file's size.
inline constexpr std::size_t FILE_SIZE_TRAILER = 8;

// The file's bytes, or the Chinese rejection text: "读不到 {}：{}" (no metadata, cannot be
// opened, or not a regular file: "不是普通文件"), the too-large text, "读取 {} 失败：{}", or the
// grew-past-the-limit text. Only regular files are read, so a FIFO, socket or device never
// blocks the caller or feeds it without end. `limit` is PREVIEW_LIMIT except in tests.
Outcome<platform::ByteBuffer> read_file_bytes(const std::string& path, std::uint64_t limit = PREVIEW_LIMIT);

// The file's first `head` bytes (all of a shorter file), then its size in bytes as
// FILE_SIZE_TRAILER bytes, least significant first: the text viewer shows no more than the start
// of a file, and a file of hundreds of MB read whole for it was held in this process, in the page
// and in the page's process at once. Refused as read_file_bytes refuses, a file past `limit`
// included, however little of it is asked for. The size is the one the file reported, or, when
// the file ended before `head` bytes, the bytes read.
Outcome<platform::ByteBuffer> read_file_head(const std::string& path, std::uint64_t head,
                                             std::uint64_t limit = PREVIEW_LIMIT);

}  // namespace tovalen::desktop

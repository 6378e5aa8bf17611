// read_file_bytes: the bytes of a local file for the page's viewers, up to the preview limit.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "desktop/platform/byte_buffer.h"
#include "desktop/rejection.h"

namespace tovalen::desktop {

inline constexpr std::uint64_t PREVIEW_LIMIT = std::uint64_t{512} << 20;  // answered when equal

// The file's bytes, or the Chinese rejection text: "读不到 {}：{}" (no metadata, cannot be
// opened, or not a regular file: "不是普通文件"), the too-large text, "读取 {} 失败：{}", or the
// grew-past-the-limit text. Only regular files are read, so a FIFO, socket or device never
// blocks the caller or feeds it without end. `limit` is PREVIEW_LIMIT except in tests.
Outcome<platform::ByteBuffer> read_file_bytes(const std::string& path, std::uint64_t limit = PREVIEW_LIMIT);

}  // namespace tovalen::desktop

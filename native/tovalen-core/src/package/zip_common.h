// What the package reader and the archive listing share about ZIP files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lib/core_error.h"

namespace tovalen {

// input / bad_archive / "压缩包读取失败：{}" with the reader's description.
CoreError bad_archive_error(std::string_view description);

// bad_archive for a central directory that names one entry twice: readers differ on which copy
// they take (the first or the last), so a reviewer and another program would see different
// content. `name` is the later entry's.
CoreError repeated_entry_error(std::string_view name);

// An entry name as stored: UTF-8 when general-purpose flag bit 11 is set (invalid bytes become
// U+FFFD), code page 437 otherwise.
std::string decode_zip_entry_name(std::string_view raw, bool utf8_flag);

// Code page 437 bytes as UTF-8.
std::string decode_cp437(std::string_view raw);

}  // namespace tovalen

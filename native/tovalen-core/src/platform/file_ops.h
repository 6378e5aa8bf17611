// File operations of private work areas and program lookup: type tests, private folders,
// copies and the read-only bit. Paths are byte strings.
#pragma once

#include <optional>
#include <string>

#include "platform/files.h"

namespace tovalen::platform {

// stat() follows links: true for a regular file (a link to one included).
bool is_regular_file(const std::string& path);

// A regular file that the caller may execute.
bool is_executable_file(const std::string& path);

// $TMPDIR when set and not empty, else "/tmp".
std::string temp_folder();

// Copies contents and permission bits to a file that must not exist yet; a partial copy is
// removed. `from` must be a regular file (open_regular_file).
std::optional<IoError> copy_file(const std::string& from, const std::string& to);

// Removes (read_only) or restores (not read_only) the owner's write permission.
std::optional<IoError> set_read_only(const std::string& path, bool read_only);

}  // namespace tovalen::platform

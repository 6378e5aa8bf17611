// What a path leads to, for a reader that must refuse anything but a regular file by the name
// it was given.
#pragma once

#include <string>
#include <string_view>

namespace tovalen::platform {

// stat() follows links: a link to a device is no regular file, a dangling link none at all.
bool is_regular_file(const std::string& path);

// What a read refused for naming no regular file (IoError::not_a_file) says, after the path.
std::string_view not_a_file_text();

}  // namespace tovalen::platform

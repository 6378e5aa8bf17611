// What a read refused for naming no regular file (IoError::not_a_file) says, after the path:
// one text for the console's own reads and for the actions' not_a_file errors.
#pragma once

#include <string_view>

namespace tovalen::platform {

std::string_view not_a_file_text();

}  // namespace tovalen::platform

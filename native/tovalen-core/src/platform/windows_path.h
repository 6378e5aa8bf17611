// Windows path text rules kept as pure functions: results and reports show paths in the plain
// form, and a path that arrives in Windows form (from a peer or a stored record) still compares
// correctly. On Linux they leave ordinary paths unchanged.
#pragma once

#include <string>
#include <string_view>

namespace tovalen::platform {

// \\?\C:\dir -> C:\dir, \\?\UNC\server\share -> \\server\share; other paths unchanged.
std::string strip_verbatim_prefix(std::string_view path_text);

// A path as display text: invalid UTF-8 replaced by U+FFFD, then the prefix removed.
std::string display_path(std::string_view path_bytes);

// Component-wise equality with "\" and "/" as separators, the drive letter compared without
// regard to case, every other component byte for byte; repeated or trailing separators and "."
// do not count, ".." is compared as it stands.
bool same_windows_path_text(std::string_view a, std::string_view b);

}  // namespace tovalen::platform

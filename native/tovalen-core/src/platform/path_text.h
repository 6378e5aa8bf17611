// Lexical path operations on POSIX path text ("/" separated); nothing here touches the disk.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovalen::platform {

bool is_absolute(std::string_view path);

// `rel` joined onto `base`; an absolute `rel` replaces `base`.
std::string join_path(std::string_view base, std::string_view rel);

// The last normal component ("." and trailing separators ignored); none for "/", ".." or "".
std::optional<std::string> file_name(std::string_view path);

// The path without its last component; none for "/" and "".
std::optional<std::string> parent_path(std::string_view path);

// "." dropped, ".." removes the component before it (and stays when there is none).
std::string normalize_lexically(std::string_view path);

// Component-wise equality: repeated and trailing separators and "." components do not count,
// ".." is compared as it stands, every other component byte for byte.
bool same_path_text(std::string_view a, std::string_view b);

}  // namespace tovalen::platform

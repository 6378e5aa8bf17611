// Sibling files of a store file: the same folder and name with the extension replaced.
#pragma once

#include <string>
#include <string_view>

namespace tovalen::desktop {

// `path` with the extension of its file name (the text after the last "." that is not the
// name's first character) replaced by `extension`, or with "." and `extension` added when the
// name has none: ai-settings.json → ai-settings.tmp, annotations.json → annotations.json.bak.
std::string with_extension(const std::string& path, std::string_view extension);

}  // namespace tovalen::desktop

// Names as a folder that does not tell case or Unicode form apart sees them (a USB stick, an
// SMB share, NTFS, ext4 with casefold): "Readme.txt" and "README.TXT", or "café" written with
// one code point or with "e" and a combining accent, are one name there.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovalen {

// The name in full Unicode case folding and canonical composition (NFC), so that names such a
// folder takes for one give the same text. A name that is not valid UTF-8 is kept as it is.
std::string folded_name(std::string_view name);

// The first `count` components, each folded, joined with "/".
std::string folded_path(const std::vector<std::string>& components, std::size_t count);

}  // namespace tovalen

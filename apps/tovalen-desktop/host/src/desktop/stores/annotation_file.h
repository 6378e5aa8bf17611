// annotations.json: its text as written and its strict loading.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json_text.h"
#include "platform/files.h"

namespace tovalen::desktop {

// Arrays and objects of the file nest at most this deep, the outer object included.
inline constexpr int kAnnotationsMaxDepth = 127;

// The largest store file that is read (and written): the store holds one short list of marks
// per annotated document, and reading a file costs some six times its size in memory, so a
// larger one is refused by its size before a byte of it is read.
inline constexpr std::size_t kAnnotationsMaxBytes = std::size_t{32} << 20;

// Pretty JSON with a two-space indent, keys in ascending byte order, UTF-8 unescaped, "{}" for
// an empty store, no final line break, written into `out` (replaced; its capacity is kept, so a
// store that reuses one buffer does not pay for fresh memory on every save). False when a key
// or text is not valid UTF-8.
bool write_annotations_text(const json& map, std::string& out);
std::optional<std::string> annotations_text(const json& map);

// The map a file's text holds: one JSON object (white space only around it, no byte-order
// mark), UTF-8, nested at most kAnnotationsMaxDepth deep; a repeated key keeps its last value.
std::optional<json> annotations_from_text(std::string_view text);

// The whole file at `path` into `out`, but never more than kAnnotationsMaxBytes: a larger file is
// is_too_large.
std::optional<tovalen::platform::IoError> read_annotations_file(const std::string& path, std::string& out);

// The same from a file; none when it cannot be read or is larger than kAnnotationsMaxBytes.
std::optional<json> annotations_load(const std::string& path);

}  // namespace tovalen::desktop

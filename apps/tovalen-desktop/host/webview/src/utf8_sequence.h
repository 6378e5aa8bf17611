// Well-formed UTF-8 sequences, as the percent decoding of addresses and the charset of served
// text files read them.
#pragma once

#include <cstddef>
#include <string_view>

namespace tovalen::webview {

// Length of the well-formed UTF-8 sequence at the start of `s` (not empty), or 0 when it is
// ill-formed. `valid_prefix` is set to the number of bytes that could still start a
// well-formed sequence, so that a truncated sequence can be replaced as a whole.
std::size_t utf8_sequence_length(std::string_view s, std::size_t& valid_prefix);

// True when `bytes` is well-formed UTF-8; with `cut_at_end`, the bytes are the start of a longer
// text, and a sequence that the cut leaves unfinished is not counted against them.
bool is_utf8(std::string_view bytes, bool cut_at_end);

}  // namespace tovalen::webview

// UTF-8 and Unicode text helpers shared by every builder and renderer.
// Counts and cuts are in Unicode scalar values; offsets are bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovalen::utf8 {

// Strict validation: no overlongs, no surrogates, nothing above U+10FFFF.
bool is_valid(std::string_view bytes);

// Decodes leniently: each maximal invalid subsequence becomes one U+FFFD.
std::string decode_lossy(std::string_view bytes);

// Decodes the scalar at `pos` of valid UTF-8 and advances `pos` past it.
char32_t next_scalar(std::string_view text, std::size_t& pos);

// Appends the UTF-8 form of a scalar value.
void append_scalar(std::string& out, char32_t scalar);

// Scalar values in valid UTF-8 text.
std::size_t count_scalars(std::string_view text);

// Byte length of the first `count` scalars of valid UTF-8 (the whole text when shorter).
std::size_t prefix_bytes(std::string_view text, std::size_t count);

// The first `count` scalars of valid UTF-8 text.
std::string_view take_scalars(std::string_view text, std::size_t count);

// True when `pos` does not fall inside a multi-byte sequence.
bool is_char_boundary(std::string_view text, std::size_t pos);

// Unicode White_Space property.
bool is_white_space(char32_t scalar);

// Removes Unicode white space at both ends / at the start / at the end (valid UTF-8 input).
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);

// True when the text holds at least one scalar that is not white space.
bool has_non_white_space(std::string_view text);

}  // namespace tovalen::utf8

// Percent-encoding of the path of a request address.
#pragma once

#include <string>
#include <string_view>

namespace tovalen::webview {

// "%XX" (two hexadecimal digits) becomes that byte; a "%" not followed by two such digits
// stays as it is. The bytes are returned unchanged: a local path may hold any bytes.
std::string percent_decode(std::string_view text);

// percent_decode, then read as UTF-8 with every invalid sequence replaced by U+FFFD.
std::string percent_decode_utf8_lossy(std::string_view text);

// Every byte other than the ASCII letters and digits and "-" "." "_" "~" written as "%" and two
// upper-case hexadecimal digits, so that a whole path ("/" included) is one component.
std::string percent_encode_component(std::string_view bytes);

}  // namespace tovalen::webview

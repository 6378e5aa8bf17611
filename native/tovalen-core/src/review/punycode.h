// Punycode (RFC 3492): the ASCII form of an internationalised domain label, without "xn--".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovalen::url {

// Encodes code points; none on arithmetic overflow.
std::optional<std::string> punycode_encode(std::u32string_view label);

// Decodes the part after "xn--"; none when it is not well-formed Punycode.
std::optional<std::u32string> punycode_decode(std::string_view encoded);

}  // namespace tovalen::url

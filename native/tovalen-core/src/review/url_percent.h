// Percent-encoding and -decoding as the URL standard defines them, byte by byte over UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace tovalen::url {

// The encode sets, each a superset of the one before it (except special-query, which only adds
// the apostrophe to query).
enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };

// True when the byte must be written as %XX in the given set. Every byte above 0x7E is in
// every set, so encoding UTF-8 byte by byte encodes each code point's UTF-8 form.
bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends `byte`, or its %XX form (upper-case hex) when it is in the set.
void append_encoded(std::string& out, unsigned char byte, EncodeSet set);

// "%" followed by two hex digits becomes that byte; every other byte stays.
std::string percent_decode(std::string_view text);

bool is_ascii_hex_digit(char c);

}  // namespace tovalen::url

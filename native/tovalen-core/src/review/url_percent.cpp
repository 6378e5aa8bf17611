/*
 * Implements the URL standard's percent-encode sets as byte tests, and builds encoding and
 * decoding on them. The query and path sets are shared helpers, and each wider set adds bytes to a
 * narrower one. append_encoded asks in_encode_set whether to write a byte as it is or as %XX.
 */
#include "review/url_percent.h"

namespace tovalen::url {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool in_query_set(unsigned char b) {
  // Covers C0 controls, every byte above 0x7E (DEL and each UTF-8 byte of a non-ASCII code point),
  // space, double quote, #, < and >.
  return b <= 0x1F || b > 0x7E || b == ' ' || b == '"' || b == '#' || b == '<' || b == '>';
}

bool in_path_set(unsigned char b) { return in_query_set(b) || b == '?' || b == '`' || b == '{' || b == '}'; }

}  // namespace

bool is_ascii_hex_digit(char c) { return hex_value(c) >= 0; }

bool in_encode_set(unsigned char b, EncodeSet set) {
  switch (set) {
    case EncodeSet::C0Control:
      return b <= 0x1F || b > 0x7E;
    case EncodeSet::Fragment:
      return b <= 0x1F || b > 0x7E || b == ' ' || b == '"' || b == '<' || b == '>' || b == '`';
    case EncodeSet::Query:
      return in_query_set(b);
    case EncodeSet::SpecialQuery:
      return in_query_set(b) || b == '\'';
    case EncodeSet::Path:
      return in_path_set(b);
    case EncodeSet::Userinfo:
      break;
  }
  return in_path_set(b) || b == '/' || b == ':' || b == ';' || b == '=' || b == '@' || (b >= '[' && b <= '^') ||
         b == '|';
}

void append_encoded(std::string& out, unsigned char byte, EncodeSet set) {
  if (!in_encode_set(byte, set)) {
    out.push_back(static_cast<char>(byte));
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.push_back('%');
  // For byte 0xE4, the high nibble 0xE picks 'E' and the low nibble 4 picks '4', giving "%E4".
  out.push_back(kHex[byte >> 4]);
  out.push_back(kHex[byte & 0x0F]);
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must be present and valid, in either case, so "a%2fb" gives "a/b" while a
    // trailing "%4" or "%zz" is copied unchanged.
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace tovalen::url

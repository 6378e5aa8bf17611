/*
 * Converts request paths between percent escapes and bytes. percent_decode turns valid "%XX"
 * escapes into raw bytes, and percent_decode_utf8_lossy then checks those bytes as UTF-8 through
 * utf8_sequence_length. percent_encode_component escapes every byte outside the unreserved set,
 * "/" included.
 */
#include "percent_encoding.h"

#include "utf8_sequence.h"

namespace tovalen::webview {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must exist: "%2" at the end and "100%" are copied as they are. After a bad digit
    // only the "%" is copied and the next bytes are read again, so "%%41" gives "%A".
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string percent_encode_component(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                            b == '.' || b == '_' || b == '~';
    if (unreserved) {
      out.push_back(c);
    } else {
      out.push_back('%');
      // High nibble, then low: 0x2F gives "%2F" and 0xFF gives "%FF".
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0xF]);
    }
  }
  return out;
}

std::string percent_decode_utf8_lossy(std::string_view text) {
  const std::string bytes = percent_decode(text);
  std::string out;
  out.reserve(bytes.size());
  std::string_view rest = bytes;
  while (!rest.empty()) {
    std::size_t prefix = 1;
    // On a broken sequence `prefix` gives how many bytes one replacement stands for: truncated "E5
    // 90" is one replacement, while "E5 41" drops only E5 and keeps "A". Starting at 1 ensures
    // every step consumes input.
    const std::size_t n = utf8_sequence_length(rest, prefix);
    if (n > 0) {
      out.append(rest.substr(0, n));
      rest.remove_prefix(n);
    } else {
      out.append(kReplacement);
      rest.remove_prefix(prefix);
    }
  }
  return out;
}

}  // namespace tovalen::webview

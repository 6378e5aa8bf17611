/*
 * Walks the text byte by byte. ASCII bytes pass through unless they are C0 controls other than
 * line feed and tab, or DEL. A lead byte whose whole sequence is present and passes utf8::is_valid
 * is decoded, so that U+0080–U+009F can be escaped by code point. Anything else is escaped one
 * byte at a time.
 */
#include "cli/terminal_text.h"

#include "lib/utf8.h"

namespace tovalen::cli {
namespace {

void append_escape(std::string& out, unsigned value) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[(value >> 4) & 0xF];
  out += kHex[value & 0xF];
}

// Length of the UTF-8 sequence a lead byte announces; 0 for a byte that cannot lead one.
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::string escape_terminal_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F) {
        append_escape(out, byte);
      } else {
        out += static_cast<char>(byte);
      }
      ++pos;
      continue;
    }
    const std::size_t length = sequence_length(byte);
    const std::string_view sequence = text.substr(pos, length);
    // A broken sequence advances only one byte, so a valid character after it is still kept. For
    // example E4 B8 (cut off) becomes \xe4 and then \xb8.
    if (length == 0 || sequence.size() < length || !utf8::is_valid(sequence)) {
      append_escape(out, byte);
      ++pos;
      continue;
    }
    std::size_t at = 0;
    const char32_t scalar = utf8::next_scalar(sequence, at);
    // C1 controls arrive as C2 80 to C2 9F and are shown by code point, so C2 9B prints as \x9b
    // and not as two byte escapes.
    if (scalar >= 0x80 && scalar <= 0x9F) {
      append_escape(out, static_cast<unsigned>(scalar));
    } else {
      out.append(sequence);
    }
    pos += length;
  }
  return out;
}

}  // namespace tovalen::cli

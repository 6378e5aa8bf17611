/*
 * Checks UTF-8 one sequence at a time. utf8_sequence_length tests a lead byte and its continuation
 * bytes against the well-formed ranges, and is_utf8 walks the text with it. is_utf8 forgives only
 * a last sequence that is valid so far but unfinished, and only when the bytes were cut from a
 * longer file.
 */
#include "utf8_sequence.h"

namespace tovalen::webview {

std::size_t utf8_sequence_length(std::string_view s, std::size_t& valid_prefix) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = b(0);
  valid_prefix = 1;
  if (lead < 0x80) return 1;
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    // After E0 the next byte must be A0–BF and after F0 it must be 90–BF, which rules out overlong
    // forms. ED stops at 9F (no surrogates) and F4 at 8F (nothing past U+10FFFF).
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < need; ++i) {
    if (i >= s.size()) return 0;
    const unsigned char c = b(i);
    if (c < (i == 1 ? lo : 0x80) || c > (i == 1 ? hi : 0xBF)) return 0;
    valid_prefix = i + 1;
  }
  return need;
}

bool is_utf8(std::string_view bytes, bool cut_at_end) {
  while (!bytes.empty()) {
    std::size_t prefix = 1;
    const std::size_t n = utf8_sequence_length(bytes, prefix);
    if (n == 0) {
      const auto lead = static_cast<unsigned char>(bytes[0]);
      const bool starts_a_sequence = lead >= 0xC2 && lead <= 0xF4;
      return cut_at_end && starts_a_sequence && prefix == bytes.size();
    }
    bytes.remove_prefix(n);
  }
  return true;
}

}  // namespace tovalen::webview

/*
 * Validates, repairs, walks and trims UTF-8 text by Unicode scalar value. valid_sequence is the
 * one strict check behind both is_valid and decode_lossy. next_scalar decodes without checking, so
 * it and the counting, cutting and trimming routines built on it expect valid input. Callers pass
 * and get back byte offsets, while counts are in scalars.
 */
#include "lib/utf8.h"

#include <cstdint>
#include <cstring>

namespace tovalen::utf8 {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Length of the valid sequence starting at `pos`, or 0 with `bad_len` set to the length of
// the maximal subpart that must be replaced by one U+FFFD.
std::size_t valid_sequence(std::string_view s, std::size_t pos, std::size_t& bad_len) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  // This is the default for an invalid lead byte: that one byte alone is replaced.
  bad_len = 1;
  if (b0 < 0x80) return 1;
  std::size_t need;
  // This is the allowed range of the first continuation byte; the lead-byte cases below narrow it.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    // E0 needs A0..BF next, which rules out overlong three-byte forms; ED needs 80..9F, which
    // rules out the surrogates D800..DFFF.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    // F0 needs 90..BF, which rules out overlong four-byte forms; F4 needs 80..8F, which rules out
    // anything past U+10FFFF.
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    // C0, C1, F5..FF and lone continuation bytes never start a sequence.
    return 0;
  }
  for (std::size_t i = 1; i <= need; ++i) {
    if (pos + i >= s.size()) {
      // For truncated input, the valid bytes seen so far form one maximal subpart: E4 B8 at the
      // end gives bad_len 2 and a single U+FFFD.
      bad_len = i;
      return 0;
    }
    const auto b = static_cast<unsigned char>(s[pos + i]);
    const unsigned char l = (i == 1) ? lo : 0x80;
    const unsigned char h = (i == 1) ? hi : 0xBF;
    if (b < l || b > h) {
      // The offending byte is not consumed, so it is examined again as a possible start. For ED A0
      // 80 the first replacement covers only ED, and A0 and 80 each get their own.
      bad_len = i;
      return 0;
    }
  }
  return need + 1;
}

}  // namespace

bool is_valid(std::string_view bytes) {
  std::size_t pos = 0, bad = 0;
  while (pos < bytes.size()) {
    // ASCII fast path: eight bytes at a time while none has its high bit set.
    while (pos + 8 <= bytes.size()) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + pos, 8);
      // Any byte with its high bit set stops the fast path, and the slow path below then checks
      // it.
      if ((word & 0x8080808080808080ULL) != 0) break;
      pos += 8;
    }
    if (pos >= bytes.size()) break;
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const std::size_t n = valid_sequence(bytes, pos, bad);
    if (n == 0) return false;
    pos += n;
  }
  return true;
}

std::string decode_lossy(std::string_view bytes) {
  // Valid input is copied unchanged, skipping the rebuild sequence by sequence.
  if (is_valid(bytes)) return std::string(bytes);
  std::string out;
  // The extra room allows for growth, since each replacement turns as little as one byte into
  // three.
  out.reserve(bytes.size() + 16);
  std::size_t pos = 0, bad = 0;
  while (pos < bytes.size()) {
    const std::size_t n = valid_sequence(bytes, pos, bad);
    if (n == 0) {
      append_scalar(out, kReplacement);
      pos += bad;
    } else {
      out.append(bytes.substr(pos, n));
      pos += n;
    }
  }
  return out;
}

char32_t next_scalar(std::string_view text, std::size_t& pos) {
  const auto b0 = static_cast<unsigned char>(text[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  // The length comes from the lead byte alone, and continuation bytes are not checked, so this is
  // correct only on valid UTF-8.
  std::size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
  // A sequence cut off by the end of the text is decoded from the bytes that remain instead of
  // reading past the end.
  if (pos + len > text.size()) len = text.size() - pos;
  // For example, E4 B8 AD gives 0x04, then 0x138, then 0x4E2D.
  char32_t c = b0 & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  for (std::size_t i = 1; i < len; ++i) c = (c << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
  pos += len;
  return c;
}

void append_scalar(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // For example, U+00E9 becomes C3 A9.
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::size_t count_scalars(std::string_view text) {
  std::size_t n = 0;
  for (char ch : text) {
    // Every byte that is not a continuation byte (10xxxxxx) starts a scalar, so "a中😀b" counts 4.
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
  }
  return n;
}

std::size_t prefix_bytes(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  while (count > 0 && pos < text.size()) {
    ++pos;
    while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
    --count;
  }
  return pos;
}

std::string_view take_scalars(std::string_view text, std::size_t count) {
  return text.substr(0, prefix_bytes(text, count));
}

bool is_char_boundary(std::string_view text, std::size_t pos) {
  if (pos == 0 || pos == text.size()) return true;
  // A position past the end is not a boundary, but the end itself is.
  if (pos > text.size()) return false;
  return (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80;
}

bool is_white_space(char32_t c) {
  // Below U+0021, only tab through carriage return and space count.
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0x85) return false;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_start(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t next = pos;
    if (!is_white_space(next_scalar(text, next))) break;
    pos = next;
  }
  return text.substr(pos);
}

std::string_view trim_end(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t p = start;
    if (!is_white_space(next_scalar(text, p))) break;
    end = start;
  }
  return text.substr(0, end);
}

// Trimming the start first leaves trim_end a shorter view to scan.
std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

bool has_non_white_space(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (!is_white_space(next_scalar(text, pos))) return true;
  }
  return false;
}

}  // namespace tovalen::utf8

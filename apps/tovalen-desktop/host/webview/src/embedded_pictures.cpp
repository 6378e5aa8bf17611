/*
 * Finds data:image URLs in page or style-sheet text, decodes their payloads, and rewrites the text
 * so each URL becomes an address plus its index. The offsets that find_embedded_pictures returns
 * are read by every other function here. The text passed to those functions must be the one
 * scanned, with the pictures kept in the ascending, non-overlapping order the scan gives.
 */
#include "embedded_pictures.h"

#include <cctype>

#include "web_space.h"

namespace tovalen::webview {
namespace {

// How far after "data:" the comma before the payload is looked for: a type and its parameters.
constexpr std::size_t kMostHeader = 128;

bool is_scheme_byte(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

// word must already be lower case. An offset past the end or text too short is a mismatch rather
// than an out-of-range read.
bool equals_lower(std::string_view text, std::size_t at, std::string_view word) {
  if (at > text.size() || text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
  }
  return true;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

}  // namespace

std::vector<EmbeddedPicture> find_embedded_pictures(std::string_view text) {
  std::vector<EmbeddedPicture> found;
  for (std::size_t colon = text.find(':'); colon != std::string_view::npos; colon = text.find(':', colon + 1)) {
    if (colon < 4 || !equals_lower(text, colon - 4, "data") || !equals_lower(text, colon + 1, "image/")) continue;
    const std::size_t begin = colon - 4;
    // A scheme byte before "data" means a longer scheme such as metadata:, which is skipped.
    if (begin > 0 && is_scheme_byte(text[begin - 1])) continue;
    // The window starts at the colon, so the comma must lie within 128 bytes of it. For
    // "data:image/png;base64,AA" comma is 17, payload is colon + 18, and header is the 16 bytes
    // "image/png;base64".
    const std::size_t comma = text.substr(colon, kMostHeader).find(',');
    if (comma == std::string_view::npos) continue;
    EmbeddedPicture picture;
    picture.begin = begin;
    picture.payload = colon + comma + 1;
    const std::string_view header = text.substr(colon + 1, comma - 1);
    const std::size_t semicolon = header.find(';');
    picture.type = lower(header.substr(0, semicolon));
    picture.base64 = header.size() >= 7 && equals_lower(header, header.size() - 7, ";base64");
    const char before = begin > 0 ? text[begin - 1] : ' ';
    std::size_t end = picture.payload;
    // After a quote or '(', the URL runs to the matching closer, so spaces and the other quote may
    // sit inside it. An unclosed one runs to the end of the text.
    if (before == '"' || before == '\'' || before == '(') {
      end = text.find(before == '(' ? ')' : before, picture.payload);
      if (end == std::string_view::npos) end = text.size();
    } else {
      while (end < text.size() && !is_html_space(text[end]) && text[end] != '>') ++end;
    }
    picture.end = end;
    found.push_back(std::move(picture));
    // Resuming at end skips colons inside the URL, such as an SVG namespace's. end is past the
    // colon, so the loop always advances.
    colon = end - 1;
  }
  return found;
}

std::string embedded_picture_bytes(std::string_view text, const EmbeddedPicture& picture) {
  const std::string_view payload = text.substr(picture.payload, picture.end - picture.payload);
  std::string bytes;
  if (!picture.base64) {
    for (std::size_t i = 0; i < payload.size(); ++i) {
      if (payload[i] == '%' && i + 2 < payload.size() && hex_value(payload[i + 1]) >= 0 && hex_value(payload[i + 2]) >= 0) {
        bytes += static_cast<char>(hex_value(payload[i + 1]) << 4 | hex_value(payload[i + 2]));
        i += 2;
      } else {
        bytes += payload[i];
      }
    }
    return bytes;
  }
  bytes.reserve(payload.size() / 4 * 3);
  std::uint32_t bits = 0;
  int held = 0;
  for (const char c : payload) {
    const int value = base64_value(c);
    if (value < 0) {
      if (is_html_space(c)) continue;
      break;  // the padding, or the end of what decodes
    }
    // Six bits enter per character, and a byte leaves whenever eight are held. For "AA" the second
    // character brings the count to 12 bits, emits one zero byte and drops the last 4.
    bits = bits << 6 | static_cast<std::uint32_t>(value);
    held += 6;
    if (held >= 8) {
      held -= 8;
      bytes += static_cast<char>(bits >> held & 0xFF);
    }
  }
  return bytes;
}

std::uint64_t embedded_bytes(const std::vector<EmbeddedPicture>& pictures) {
  std::uint64_t total = 0;
  for (const EmbeddedPicture& picture : pictures) total += picture.end - picture.begin;
  return total;
}

std::string rewrite_embedded_pictures(std::string_view text, const std::vector<EmbeddedPicture>& pictures,
                                      std::string_view address) {
  std::string out;
  out.reserve(text.size() - embedded_bytes(pictures) + pictures.size() * (address.size() + 8));
  std::size_t at = 0;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    out.append(text.substr(at, pictures[i].begin - at));
    out.append(address);
    out.append(std::to_string(i));
    at = pictures[i].end;
  }
  out.append(text.substr(at));
  return out;
}

}  // namespace tovalen::webview

/*
 * Compares exactly the first four bytes with each font signature; shorter input matches none,
 * because its prefix then differs in length.
 */
#include "web_font.h"

#include <array>

namespace tovalen::webview {

bool is_web_font(std::string_view leading) {
  static constexpr std::array<std::string_view, 6> kSignatures = {
      std::string_view("\0\1\0\0", 4), "OTTO", "true", "ttcf", "wOFF", "wOF2"};
  const std::string_view head = leading.substr(0, kWebFontSignatureBytes);
  for (const std::string_view signature : kSignatures) {
    if (head == signature) return true;
  }
  return false;
}

}  // namespace tovalen::webview

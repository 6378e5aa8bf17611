#include "track/escape_xml.h"

namespace tovalen {

std::string escape_xml(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

std::optional<char32_t> first_non_xml_char(std::string_view utf8_text) {
  for (std::size_t i = 0; i < utf8_text.size(); ++i) {
    const auto b = static_cast<unsigned char>(utf8_text[i]);
    if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') return static_cast<char32_t>(b);
    // U+FFFE and U+FFFF are EF BF BE and EF BF BF.
    if (b == 0xEF && i + 2 < utf8_text.size() && static_cast<unsigned char>(utf8_text[i + 1]) == 0xBF) {
      const auto last = static_cast<unsigned char>(utf8_text[i + 2]);
      if (last == 0xBE || last == 0xBF) return static_cast<char32_t>(0xFFFE + (last - 0xBE));
    }
  }
  return std::nullopt;
}

}  // namespace tovalen

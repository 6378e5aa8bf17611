#include "xml/xml_chars.h"

#include <cstdint>
#include <cstdio>

#include "lib/utf8.h"
#include "xml/xml_attributes.h"
#include "xml/xml_scanner.h"

namespace tovalen {
namespace {

// True when the digits between "&#" and ";" name a character XML allows. A reference that is
// not made of digits is not a character reference at all; the scanner and the unescaper judge
// those.
bool names_xml_char(std::string_view body) {
  const bool hex = !body.empty() && body.front() == 'x';
  if (hex) body.remove_prefix(1);
  if (body.empty()) return true;
  std::uint32_t value = 0;
  for (const char c : body) {
    const int d = digit_value(c, hex);
    if (d < 0) return true;
    value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
    if (value > 0x10FFFF) return false;
  }
  return is_xml_char(value);
}

// The first numeric character reference in undecoded character data or an attribute value
// that names a character XML does not allow, as written.
std::optional<std::string> forbidden_reference(std::string_view raw) {
  for (std::size_t at = raw.find("&#"); at != std::string_view::npos; at = raw.find("&#", at + 2)) {
    const std::size_t semi = raw.find(';', at + 2);
    if (semi == std::string_view::npos) return std::nullopt;
    if (!names_xml_char(raw.substr(at + 2, semi - at - 2))) return std::string(raw.substr(at, semi - at + 1));
  }
  return std::nullopt;
}

}  // namespace

bool is_xml_char(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

std::optional<char32_t> first_non_xml_char(std::string_view utf8_text) {
  for (std::size_t pos = 0; pos < utf8_text.size();) {
    const char32_t c = utf8::next_scalar(utf8_text, pos);
    if (!is_xml_char(c)) return c;
  }
  return std::nullopt;
}

std::string code_point_name(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

Result<std::optional<std::string>> non_xml_char_in_document(std::string_view xml) {
  if (auto bad = first_non_xml_char(xml)) return std::optional<std::string>(code_point_name(*bad));
  XmlScanner scanner(xml);
  while (true) {
    auto event = scanner.next();
    if (!event) return std::move(event).error();
    if (event->kind == XmlEventKind::EndOfInput) return std::optional<std::string>{};
    if (event->kind == XmlEventKind::Text) {
      if (auto bad = forbidden_reference(event->content)) return bad;
    } else if (event->opens()) {
      XmlAttributeReader attributes(*event);
      while (true) {
        auto attribute = attributes.next();
        if (!attribute) return std::move(attribute).error();
        if (!attribute->has_value()) break;
        if (auto bad = forbidden_reference((*attribute)->raw_value)) return bad;
      }
    }
  }
}

}  // namespace tovalen

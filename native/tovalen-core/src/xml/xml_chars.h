// The characters an XML 1.0 document may hold. Word, Excel, PowerPoint and every conforming
// parser refuse a part holding any other, written literally or as a character reference, so a
// writer must refuse to put one there.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace tovalen {

// The Char production of XML 1.0: tab, line feed, carriage return, U+0020..U+D7FF,
// U+E000..U+FFFD and U+10000..U+10FFFF.
bool is_xml_char(char32_t c);

// The S production: the white space that separates names and attributes in markup.
inline bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The value of one digit of a character reference ("&#65;", "&#x41;"); -1 for any other byte.
inline int digit_value(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The first character of UTF-8 text that XML 1.0 does not allow (C0 controls other than tab,
// line feed and carriage return, U+FFFE, U+FFFF), as its code point; none when the text is
// clean. Such a character cannot be written even as a character reference.
std::optional<char32_t> first_non_xml_char(std::string_view utf8_text);

// "U+0001": a character as messages name it.
std::string code_point_name(char32_t c);

// A character in the XML document `xml` that XML 1.0 does not allow, named for a message: its
// code point ("U+0001") when it stands literally anywhere, or the reference as written
// ("&#1;") when character data or an attribute value refers to one, also to a surrogate or
// past U+10FFFF. None when the document is clean; bad_xml or bad_xml_attribute when it cannot
// be scanned.
Result<std::optional<std::string>> non_xml_char_in_document(std::string_view xml);

}  // namespace tovalen

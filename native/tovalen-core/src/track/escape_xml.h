// Text as it is stored in Word's XML: the form patch texts are compared in and written in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovalen {

// "&" "<" ">" the double quote and the apostrophe replaced by their entities in one pass;
// every other byte copied.
std::string escape_xml(std::string_view text);

// The first character XML 1.0 does not allow in a document (C0 controls other than tab, line
// feed and carriage return; U+FFFE and U+FFFF), as its code point; none when the text is clean.
// Such a character cannot be written even as a character reference.
std::optional<char32_t> first_non_xml_char(std::string_view utf8_text);

}  // namespace tovalen

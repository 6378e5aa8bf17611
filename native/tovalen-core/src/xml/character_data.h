// Character data as an XML 1.0 parser hands it to its application, for every pass that collects
// text: line ends normalized to one line feed (CR LF and a lone CR), references decoded in text,
// and CDATA sections taken as text, as they stand (nothing in them is a reference).
#pragma once

#include <string>
#include <string_view>

#include "lib/result.h"
#include "xml/xml_scanner.h"

namespace tovalen {

// Appends the text a Text or Cdata event carries; any other event appends nothing. A text
// whose reference cannot be decoded is bad_xml (`out` may then hold part of it).
Status append_character_data(std::string& out, const XmlEvent& event);

// True for the events that carry character data: text and CDATA sections.
inline bool carries_character_data(const XmlEvent& event) {
  return event.kind == XmlEventKind::Text || event.kind == XmlEventKind::Cdata;
}

// The text of an element's content (the bytes between its start tag and its end tag): its
// character data and CDATA sections in order, comments and processing instructions left out.
// bad_xml when the content cannot be scanned or a reference cannot be decoded.
Result<std::string> content_text(std::string_view content);

}  // namespace tovalen

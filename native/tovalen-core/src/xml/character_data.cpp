#include "xml/character_data.h"

#include "xml/xml_unescape.h"

namespace tovalen {

Status append_character_data(std::string& out, const XmlEvent& event) {
  if (event.kind == XmlEventKind::Text) return append_unescaped(out, event.content, LineEnds::Normalized);
  if (event.kind == XmlEventKind::Cdata) append_normalized_line_ends(out, event.content);
  return ok_status();
}

Result<std::string> content_text(std::string_view content) {
  std::string text;
  text.reserve(content.size());
  // Content alone is no document, but the scanner reads it as one: text, sections and any
  // markup in between, each element closed where it was opened.
  XmlScanner scanner(content);
  while (true) {
    auto event = scanner.next();
    if (!event) return std::move(event).error();
    if (event->kind == XmlEventKind::EndOfInput) return text;
    TOVALEN_TRY(append_character_data(text, *event));
  }
}

}  // namespace tovalen

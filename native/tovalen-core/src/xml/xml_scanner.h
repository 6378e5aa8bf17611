// A pull scanner over the bytes of one XML part: one pass, events are slices of the input
// (nothing is copied or decoded), and every event carries its byte offsets so that a writer
// can replace exactly the bytes of one tag or one text node and leave the rest as it was.
//
// It checks only what its readers rely on: tags are well formed, every end tag names the open
// start tag byte for byte, nothing is left open at the end, and comments, CDATA sections,
// processing instructions and the document type are terminated. Attributes are not parsed
// here (see xml_attributes.h) and character data is not decoded (see xml_unescape.h). A
// document type is skipped whole: none of its entity definitions is ever honoured.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace tovalen {

enum class XmlEventKind : std::uint8_t {
  StartTag,
  EndTag,
  EmptyTag,  // <name .../>: never delivered as a start and an end
  Text,      // character data between two markups, white space included, undecoded
  Cdata,
  Comment,
  Declaration,            // <?xml ...?>
  ProcessingInstruction,  // any other <?...?>
  Doctype,
  EndOfInput,
};

struct XmlEvent {
  XmlEventKind kind = XmlEventKind::EndOfInput;
  std::size_t begin = 0;   // offset of the "<" of a markup, or of the first byte of text
  std::size_t end = 0;     // offset just past the ">" of a markup, or past the text
  std::string_view raw;    // the input bytes [begin, end)
  std::string_view name;   // tags only: the qualified name as written ("w:p")
  std::string_view attributes;  // start and empty tags: the bytes between the name and ">" or "/>"
  std::string_view content;     // text: the raw bytes; CDATA, comment, processing instruction:
                                // the bytes between the markers

  bool is_tag() const {
    return kind == XmlEventKind::StartTag || kind == XmlEventKind::EndTag || kind == XmlEventKind::EmptyTag;
  }
  // Start or empty-element tag: the kinds whose attributes can be asked for.
  bool opens() const { return kind == XmlEventKind::StartTag || kind == XmlEventKind::EmptyTag; }
};

// Elements nested deeper than this are refused rather than followed.
inline constexpr std::size_t kMaxXmlDepth = 4096;

class XmlScanner {
 public:
  explicit XmlScanner(std::string_view xml) : xml_(xml) {}

  // The next event, EndOfInput (repeatedly) once the input is used up. Errors are bad_xml
  // with the byte offset of the fault; after one, every call answers an error.
  Result<XmlEvent> next();

  // Elements open after the last event delivered.
  std::size_t depth() const { return open_.size(); }

 private:
  Result<XmlEvent> fail(std::size_t offset, std::string_view what);
  Result<XmlEvent> scan_text();
  Result<XmlEvent> scan_tag();
  Result<XmlEvent> scan_end_tag();
  Result<XmlEvent> scan_bang();
  Result<XmlEvent> scan_question();
  Result<XmlEvent> scan_doctype();
  Result<XmlEvent> delimited(XmlEventKind kind, std::size_t open_len, std::string_view close,
                             std::string_view what);
  XmlEvent make(XmlEventKind kind, std::size_t begin, std::size_t end);

  std::string_view xml_;
  std::size_t pos_ = 0;
  bool failed_ = false;
  std::vector<std::string_view> open_;  // names of the open start tags, innermost last
};

}  // namespace tovalen

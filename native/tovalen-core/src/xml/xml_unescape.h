// Character data and attribute values as text: the five predefined entities and numeric
// character references are replaced. No other entity is known (a document type's entity
// definitions are never honoured), so any other reference is an error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace tovalen {

enum class LineEnds : std::uint8_t {
  AsWritten,
  // CR LF and a lone CR become one line feed, as an XML 1.0 parser reads them. A carriage
  // return written as a reference (&#13;) stays: only literal line ends are normalized.
  Normalized,
};

// Appends the decoded form of `raw` to `out`. Refuses (bad_xml) a reference to an undefined
// entity such as &nbsp;, a "&" without its ";", and a character reference to U+0000, a
// surrogate or a value above U+10FFFF. On failure `out` may hold part of the text.
Status append_unescaped(std::string& out, std::string_view raw, LineEnds line_ends = LineEnds::AsWritten);

// Appends `bytes` with CR LF and lone CR turned into line feeds.
void append_normalized_line_ends(std::string& out, std::string_view bytes);

// The decoded form of `raw` as a new text; refuses what append_unescaped refuses.
Result<std::string> unescape_xml(std::string_view raw);

}  // namespace tovalen

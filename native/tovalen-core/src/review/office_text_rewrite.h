// Rewriting one text node of an Office XML part in place of an exact span of its unit text.
// The part is never re-serialized: every byte outside the rewritten node content stays as it
// was, so formatting, namespaces and foreign markup survive untouched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace tovalen {

// Byte offsets into an XML text: [begin, end) of an element (from the "<" of its start tag to
// just past the ">" of its end tag), or of a text node's content.
struct XmlRange {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string_view of(std::string_view text) const { return text.substr(begin, end - begin); }
  bool operator==(const XmlRange&) const = default;
};

// The elements whose local name is `local_name`, sorted by start (an outer element before the
// elements nested in it). Self-closing elements are not reported, nor elements inside branches
// of alternate content that the snapshots do not read (alternate_content.h). bad_xml
// (internal) when the text cannot be scanned.
Result<std::vector<XmlRange>> find_elements(std::string_view xml, std::string_view local_name);

// How the unit text is rebuilt from the text nodes.
enum class RunJoin : std::uint8_t {
  Word,        // node texts joined as they are, the whole trimmed (a Word paragraph)
  PowerPoint,  // each node text trimmed, empty ones dropped, the rest joined by one space (a slide)
};

// The content ranges of the elements named "t" (w:t, a:t, m:t; never w:delText) in `fragment`
// that make up the unit text: in a Word paragraph, not those of a ruby's reading (w:rt), which
// the snapshot leaves out too.
Result<std::vector<XmlRange>> find_text_nodes(std::string_view fragment, RunJoin join);

// `fragment` with [start, end) of its rebuilt unit text replaced by `suggestion`, inside the one
// text node that holds the span. Refuses: stale_issue when that span of the unit text is not
// `original`; cross_run_edit_requires_manual_confirmation when no single node holds it;
// ai_location_invalid when the span falls inside a character of the node text; bad_xml when a
// node cannot be scanned or unescaped. Node texts are read as the snapshots read them (CDATA
// sections as text, line ends normalized); the rewritten node is written back as escaped
// text, every other byte as it was.
Result<std::string> replace_in_word_runs(std::string_view fragment, std::uint64_t start, std::uint64_t end,
                                         std::string_view original, std::string_view suggestion, RunJoin join);

}  // namespace tovalen

// The byte rules by which the track-changes writer finds Word runs and their text node, and
// the deletion/insertion pair it writes in place of one run. Runs and nodes are found in the
// stored bytes of word/document.xml, and the pair is written from them; only a run's
// properties are read as XML, to find their end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovalen {

// A run's bytes [begin, end) inside the document text.
struct RunSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// Every "<w:r" followed by a blank, "/" or ">", up to the first "</w:r>" at or after it; the
// search goes on after that end. Collecting stops at a run start without any "</w:r>" after it.
// (A self-closing <w:r/> therefore reaches to the next "</w:r>".)
std::vector<RunSpan> collect_runs(std::string_view document);

// One text node of a run, taken apart: the tag at `tag`, the ">" ending its start tag at
// `open_end`, and the "</w:t>" at `close`.
struct RunTextNode {
  std::size_t tag = 0;
  std::size_t open_end = 0;
  std::size_t close = 0;
  std::string_view attributes;  // the bytes between "<w:t" and ">"
  std::string_view text;        // the stored bytes between ">" and "</w:t>"
};

// The run's text nodes in order: every "<w:t" followed by a blank or ">" (so neither an empty
// <w:t/> nor a <w:tab/>, <w:txbxContent>...) with a ">" and then a "</w:t>" after it; the
// search goes on after that "</w:t>" and stops at a node without either. Whatever stands
// between them (w:tab, w:br, w:cr, w:noBreakHyphen, w:softHyphen, w:sym...) adds no text, as
// the snapshot reads a paragraph.
std::vector<RunTextNode> run_text_nodes(std::string_view run);

// What is written in place of a run when one of its text nodes is replaced. `before` and
// `after` are empty when nothing but blanks stands on that side of the node; otherwise each is
// a run of its own: the run's start tag and properties (w:rPr, up to its own end tag), the
// bytes on that side of the node, "</w:r>", so that a tab, a break or another text node stays
// where it was and keeps its formatting, outside the change. `deleted` and `inserted` are the halves of the pair: the
// run's start tag and properties around a w:delText holding the old text, and around a w:t
// holding the new text, both with the node's attributes. A run whose start tag closes itself
// (<w:r/>, which the byte rule reads on to the next "</w:r>") cannot be split: its halves are
// the whole run with the node turned into w:delText / w:t (`whole`), and it must hold no other
// text node, as a deleted run holds no w:t. Texts are already in their stored form.
struct RunRewrite {
  std::string before;
  std::string deleted;
  std::string inserted;
  std::string after;
  bool whole = false;  // the halves are the whole run: nothing was split off
};
RunRewrite rewrite_run(std::string_view run, const RunTextNode& node, std::string_view stored_old,
                       std::string_view escaped_new);

// " w:id="{id}" w:author="{author, escaped}" w:date="{date}"", shared by both halves.
std::string revision_attributes(std::uint32_t id, std::string_view author, std::string_view date);

// The four fixed pieces around the halves: "<w:del" attrs ">" del "</w:del><w:ins" attrs ">"
// ins "</w:ins>".
inline constexpr std::string_view kDelOpen = "<w:del";
inline constexpr std::string_view kDelCloseInsOpen = "</w:del><w:ins";
inline constexpr std::string_view kInsClose = "</w:ins>";

// True when our XML scanner reads `fragment` to its end without error: it closes every element
// it opens and none it did not open. A "run" that reaches from a self-closing <w:r/> into the
// next paragraph, or from a run holding a text box to the end of the box's first run, is not.
bool is_balanced_fragment(std::string_view fragment);

}  // namespace tovalen

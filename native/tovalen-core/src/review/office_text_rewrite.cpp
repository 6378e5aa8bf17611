#include "review/office_text_rewrite.h"

#include "track/escape_xml.h"

#include <algorithm>

#include "lib/utf8.h"
#include "xml/alternate_content.h"
#include "xml/character_data.h"
#include "xml/form_check_box.h"
#include "xml/xml_name.h"
#include "xml/xml_scanner.h"

namespace tovalen {
namespace {

// One text node that contributes to the rebuilt unit text.
struct TextPiece {
  std::size_t start = 0;  // where the node's text begins in the rebuilt text
  std::size_t end = 0;
  std::size_t lead = 0;  // white space cut from the front of the node's text (slides)
  XmlRange content;      // the node's content in the fragment
  std::string text;      // the node's content as text (character_data.h), untrimmed
};

// Ranges of the elements named `local_name`, found with the scanner so that a ">" inside an
// attribute value or a comment never ends a tag early. The scanner guarantees that every end
// tag closes the innermost open element, so a matching end tag always pops its own start.
// Elements in branches of alternate content that the snapshots do not read are not found, nor
// those inside an element named `left_out` (none when empty). `range_of` (start tag, end tag)
// gives the range recorded for one element.
template <class RangeOf>
Result<std::vector<XmlRange>> collect_ranges(std::string_view xml, std::string_view local_name, RangeOf range_of,
                                             std::string_view left_out = {}) {
  FirstBranchEvents events(xml);
  std::vector<XmlEvent> open;
  std::vector<XmlRange> ranges;
  std::size_t inside_left_out = 0;
  while (true) {
    auto event = events.next();
    if (!event) return std::move(event).error();
    if (event->kind == XmlEventKind::EndOfInput) break;
    const std::string_view local = events.local_name();
    if (event->kind != XmlEventKind::StartTag && event->kind != XmlEventKind::EndTag) continue;
    if (!left_out.empty() && local == left_out) {
      if (event->kind == XmlEventKind::StartTag) {
        ++inside_left_out;
      } else if (inside_left_out > 0) {
        --inside_left_out;
      }
      continue;
    }
    if (local != local_name || inside_left_out > 0) continue;
    if (event->kind == XmlEventKind::StartTag) {
      open.push_back(*event);
    } else if (!open.empty()) {
      ranges.push_back(range_of(open.back(), *event));
      open.pop_back();
    }
  }
  std::stable_sort(ranges.begin(), ranges.end(),
                   [](const XmlRange& a, const XmlRange& b) { return a.begin < b.begin; });
  return ranges;
}

CoreError stale_span() { return refused_error("stale_issue", "目标 Office XML 与问题原文已不一致"); }

bool holds_span(std::string_view text, std::uint64_t start, std::uint64_t end) {
  return start <= end && end <= text.size() && utf8::is_char_boundary(text, start) && utf8::is_char_boundary(text, end);
}

Result<std::vector<TextPiece>> text_pieces(std::string_view fragment, RunJoin join, std::string& rebuilt) {
  auto nodes = find_text_nodes(fragment, join);
  if (!nodes) return std::move(nodes).error();
  // A Word paragraph's legacy check boxes read as ☒ or ☐ where they stand, as the snapshot
  // reads them: unit text that no node holds, so no span that covers one is rewritten.
  std::vector<CheckBoxMark> marks;
  if (join == RunJoin::Word) {
    auto found = find_form_check_boxes(fragment);
    if (!found) return std::move(found).error();
    marks = std::move(found).value();
  }
  std::size_t next_mark = 0;
  std::vector<TextPiece> pieces;
  for (const XmlRange& node : *nodes) {
    while (next_mark < marks.size() && marks[next_mark].at <= node.begin) rebuilt += marks[next_mark++].mark;
    auto text = content_text(node.of(fragment));
    if (!text) return std::move(text).error();
    TextPiece piece;
    piece.content = node;
    if (join == RunJoin::Word) {
      piece.start = rebuilt.size();
      rebuilt += *text;
    } else {
      const std::string_view trimmed = utf8::trim(*text);
      if (trimmed.empty()) continue;
      if (!rebuilt.empty()) rebuilt.push_back(' ');
      piece.start = rebuilt.size();
      piece.lead = static_cast<std::size_t>(trimmed.data() - text->data());
      rebuilt += trimmed;
    }
    piece.end = rebuilt.size();
    piece.text = std::move(*text);
    pieces.push_back(std::move(piece));
  }
  while (next_mark < marks.size()) rebuilt += marks[next_mark++].mark;
  return pieces;
}

}  // namespace

Result<std::vector<XmlRange>> find_elements(std::string_view xml, std::string_view local_name) {
  return collect_ranges(xml, local_name, [](const XmlEvent& start, const XmlEvent& close) {
    return XmlRange{start.begin, close.end};
  });
}

Result<std::vector<XmlRange>> find_text_nodes(std::string_view fragment, RunJoin join) {
  // Content runs from just past the start tag to the "<" of the end tag.
  return collect_ranges(
      fragment, "t", [](const XmlEvent& start, const XmlEvent& close) { return XmlRange{start.end, close.begin}; },
      join == RunJoin::Word ? "rt" : "");
}

Result<std::string> replace_in_word_runs(std::string_view fragment, std::uint64_t start, std::uint64_t end,
                                         std::string_view original, std::string_view suggestion, RunJoin join) {
  std::string rebuilt;
  auto pieces = text_pieces(fragment, join, rebuilt);
  if (!pieces) return std::move(pieces).error();

  // A paragraph's unit text is trimmed as a whole; a slide's pieces are trimmed one by one.
  const std::string_view unit = join == RunJoin::Word ? utf8::trim(rebuilt) : std::string_view(rebuilt);
  const std::size_t off = static_cast<std::size_t>(unit.data() - rebuilt.data());
  if (!holds_span(unit, start, end) || unit.substr(start, end - start) != original) return stale_span();

  const std::size_t at_start = off + start;
  const std::size_t at_end = off + end;
  const auto piece = std::find_if(pieces->begin(), pieces->end(),
                                  [&](const TextPiece& p) { return p.start <= at_start && at_end <= p.end; });
  if (piece == pieces->end()) {
    return refused_error("cross_run_edit_requires_manual_confirmation",
                         "目标文字跨越多个 Office 格式运行块，为避免破坏排版，请手动确认处理。");
  }
  const std::size_t local_start = at_start - piece->start + piece->lead;
  const std::size_t local_end = at_end - piece->start + piece->lead;
  if (!holds_span(piece->text, local_start, local_end)) {
    return input_error("ai_location_invalid", "AI 定位不在 UTF-8 字符边界");
  }

  std::string text = piece->text;
  text.replace(local_start, local_end - local_start, suggestion);
  std::string out;
  out.reserve(fragment.size() + text.size());
  out.append(fragment.substr(0, piece->content.begin));
  out.append(escape_xml(text));
  out.append(fragment.substr(piece->content.end));
  return out;
}

}  // namespace tovalen

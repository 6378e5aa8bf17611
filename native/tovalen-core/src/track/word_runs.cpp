#include "track/word_runs.h"

#include "track/escape_xml.h"
#include "xml/xml_scanner.h"

namespace tovalen {
namespace {

constexpr std::string_view kRunOpen = "<w:r";
constexpr std::string_view kRunClose = "</w:r>";
constexpr std::string_view kTextOpen = "<w:t";
constexpr std::string_view kTextClose = "</w:t>";
constexpr std::size_t npos = std::string_view::npos;

bool is_blank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// What may follow "<w:r" in a run's start tag (the name ends there, or the element is empty).
bool ends_run_name(char c) { return is_blank(c) || c == '/' || c == '>'; }

// What may follow "<w:t" in a text node's start tag: "/" would be an empty node, a letter
// another element (w:tab, w:tbl...).
bool ends_text_name(char c) { return is_blank(c) || c == '>'; }

// The node as the element `element` holding `escaped_text`, with the node's attributes.
std::string node_as(const RunTextNode& node, std::string_view element, std::string_view escaped_text) {
  std::string out;
  out.reserve(escaped_text.size() + node.attributes.size() + 2 * element.size() + 5);
  out.append("<").append(element).append(node.attributes).append(">");
  out.append(escaped_text);
  out.append("</").append(element).append(">");
  return out;
}

bool all_blank(std::string_view bytes) {
  for (char c : bytes) {
    if (!is_blank(c)) return false;
  }
  return true;
}

// Past the end of the element whose start tag is at `at`: its own end tag, whatever it holds.
// A run's properties may hold a w:rPr of their own (a tracked formatting change, w:rPrChange,
// keeps the properties as they were in one), so the first "</w:rPr>" is not theirs. None when
// the element cannot be read to its end.
std::optional<std::size_t> element_end(std::string_view text, std::size_t at) {
  XmlScanner scanner(text.substr(at));
  for (;;) {
    auto event = scanner.next();
    if (!event || event->kind == XmlEventKind::EndOfInput) return std::nullopt;
    if (scanner.depth() == 0) return at + event->end;
  }
}

// Where the run's start tag and its properties end: past the start tag's ">", and past a
// w:rPr that follows it (blanks between allowed), self-closing or up to its own "</w:rPr>".
// None when the start tag closes itself or has no ">".
std::optional<std::size_t> head_end(std::string_view run) {
  const std::size_t tag_end = run.find('>');
  if (tag_end == npos || tag_end == 0 || run[tag_end - 1] == '/') return std::nullopt;
  std::size_t pos = tag_end + 1;
  std::size_t at = pos;
  while (at < run.size() && is_blank(run[at])) ++at;
  constexpr std::string_view kProperties = "<w:rPr";
  if (run.substr(at).starts_with(kProperties)) {
    const std::size_t after = at + kProperties.size();
    if (after < run.size() && ends_run_name(run[after])) {
      if (const auto end = element_end(run, at)) pos = *end;
    }
  }
  return pos;
}

}  // namespace

std::vector<RunSpan> collect_runs(std::string_view document) {
  std::vector<RunSpan> runs;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t start = document.find(kRunOpen, pos);
    if (start == npos) break;
    pos = start + kRunOpen.size();
    if (pos >= document.size() || !ends_run_name(document[pos])) continue;
    const std::size_t close = document.find(kRunClose, start);
    if (close == npos) break;
    pos = close + kRunClose.size();
    runs.push_back(RunSpan{start, pos});
  }
  return runs;
}

std::vector<RunTextNode> run_text_nodes(std::string_view run) {
  std::vector<RunTextNode> nodes;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t tag = run.find(kTextOpen, pos);
    if (tag == npos) break;
    const std::size_t after = tag + kTextOpen.size();
    pos = after;
    if (after >= run.size() || !ends_text_name(run[after])) continue;
    const std::size_t open_end = run.find('>', tag);
    if (open_end == npos) break;
    const std::size_t close = run.find(kTextClose, open_end + 1);
    if (close == npos) break;
    RunTextNode node;
    node.tag = tag;
    node.open_end = open_end;
    node.close = close;
    node.attributes = run.substr(after, open_end - after);
    node.text = run.substr(open_end + 1, close - open_end - 1);
    nodes.push_back(node);
    pos = close + kTextClose.size();
  }
  return nodes;
}

RunRewrite rewrite_run(std::string_view run, const RunTextNode& node, std::string_view stored_old,
                       std::string_view escaped_new) {
  const std::size_t node_end = node.close + kTextClose.size();
  const auto head = head_end(run);
  const std::size_t body_end = run.size() >= kRunClose.size() ? run.size() - kRunClose.size() : run.size();
  const bool split = head && *head <= node.tag && node_end <= body_end;
  std::string_view before = split ? run.substr(*head, node.tag - *head) : std::string_view();
  std::string_view after = split ? run.substr(node_end, body_end - node_end) : std::string_view();
  RunRewrite out;
  if (!split || (all_blank(before) && all_blank(after))) {
    // The node is all the run holds: the halves are the run itself, every other byte kept.
    const std::string_view lead = run.substr(0, node.tag);
    const std::string_view tail = run.substr(node_end);
    out.deleted.append(lead).append(node_as(node, "w:delText", stored_old)).append(tail);
    out.inserted.append(lead).append(node_as(node, "w:t", escaped_new)).append(tail);
    out.whole = true;
    return out;
  }
  const std::string_view start = run.substr(0, *head);
  const auto piece = [&](std::string_view inner) {
    std::string bytes;
    bytes.reserve(start.size() + inner.size() + kRunClose.size());
    bytes.append(start).append(inner).append(kRunClose);
    return bytes;
  };
  if (!all_blank(before)) out.before = piece(before);
  if (!all_blank(after)) out.after = piece(after);
  out.deleted = piece(node_as(node, "w:delText", stored_old));
  out.inserted = piece(node_as(node, "w:t", escaped_new));
  return out;
}

std::string revision_attributes(std::uint32_t id, std::string_view author, std::string_view date) {
  return " w:id=\"" + std::to_string(id) + "\" w:author=\"" + escape_xml(author) + "\" w:date=\"" +
         std::string(date) + "\"";
}

bool is_balanced_fragment(std::string_view fragment) {
  XmlScanner scanner(fragment);
  for (;;) {
    auto event = scanner.next();
    if (!event) return false;  // also an element left open at the end
    if (event->kind == XmlEventKind::EndOfInput) return true;
  }
}

}  // namespace tovalen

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

std::string rebuild(std::string_view run, const RunTextNode& node, std::string_view element,
                    std::string_view escaped_text) {
  std::string out;
  out.reserve(run.size() + escaped_text.size() + 2 * element.size() + 8);
  out.append(run.substr(0, node.tag));
  out.append("<").append(element).append(node.attributes).append(">");
  out.append(escaped_text);
  out.append("</").append(element).append(">");
  out.append(run.substr(node.close + kTextClose.size()));
  return out;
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

std::optional<RunTextNode> first_text_node(std::string_view run) {
  const std::size_t tag = run.find(kTextOpen);
  if (tag == npos) return std::nullopt;
  const std::size_t after = tag + kTextOpen.size();
  if (after >= run.size() || !ends_text_name(run[after])) return std::nullopt;
  const std::size_t open_end = run.find('>', tag);
  if (open_end == npos) return std::nullopt;
  const std::size_t close = run.find(kTextClose, open_end + 1);
  if (close == npos) return std::nullopt;
  RunTextNode node;
  node.tag = tag;
  node.open_end = open_end;
  node.close = close;
  node.attributes = run.substr(after, open_end - after);
  node.text = run.substr(open_end + 1, close - open_end - 1);
  return node;
}

std::size_t count_text_nodes(std::string_view run, std::size_t limit) {
  std::size_t count = 0;
  std::size_t pos = 0;
  while (count < limit) {
    const std::size_t tag = run.find(kTextOpen, pos);
    if (tag == npos) break;
    pos = tag + kTextOpen.size();
    if (pos < run.size() && ends_text_name(run[pos])) ++count;
  }
  return count;
}

std::string deleted_run(std::string_view run, const RunTextNode& node, std::string_view escaped_old) {
  return rebuild(run, node, "w:delText", escaped_old);
}

std::string inserted_run(std::string_view run, const RunTextNode& node, std::string_view escaped_new) {
  return rebuild(run, node, "w:t", escaped_new);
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

/*
 * Implements XmlScanner's pull loop. next() looks at the byte at pos_ and hands off to one scan
 * routine, which builds an event over the slice it recognizes and moves pos_ just past that slice.
 * Start tags push their names onto open_ and end tags pop them, so end tags are matched and
 * nesting is bounded without recursion. fail() is the single exit for faults: it sets failed_ and
 * moves pos_ to the end, so every later next() answers an error.
 */
#include "xml/xml_scanner.h"

#include <string>

#include "xml/xml_chars.h"
#include "xml/xml_error.h"

namespace tovalen {
namespace {

// Openers matched after "<!"; their sizes give the offset where the content of a comment, CDATA
// section or document type starts.
constexpr std::string_view kCommentOpen = "<!--";
constexpr std::string_view kCdataOpen = "<![CDATA[";
constexpr std::string_view kDoctypeOpen = "<!DOCTYPE";


// Bytes that can never stand in a tag name; meeting one there means the markup is broken.
bool breaks_name(char c) { return c == '<' || c == '"' || c == '\'' || c == '='; }

// Quotes a tag for a message: prefix "</" and name "a" give “</a>”, and a long name is shortened
// by xml_excerpt.
std::string quoted_tag(std::string_view prefix, std::string_view name) {
  return "“" + std::string(prefix) + xml_excerpt(name) + ">”";
}

}  // namespace

XmlEvent XmlScanner::make(XmlEventKind kind, std::size_t begin, std::size_t end) {
  XmlEvent e;
  e.kind = kind;
  e.begin = begin;
  e.end = end;
  e.raw = xml_.substr(begin, end - begin);
  return e;
}

Result<XmlEvent> XmlScanner::fail(std::size_t offset, std::string_view what) {
  failed_ = true;
  pos_ = xml_.size();
  return bad_xml_error(xml_fault_at(offset, what));
}

Result<XmlEvent> XmlScanner::next() {
  // This has to come first: fail() left pos_ at the end, so without this check a broken input
  // would read as EndOfInput, or as an unclosed element.
  if (failed_) return bad_xml_error("读取已在前一个错误处停止");
  if (pos_ >= xml_.size()) {
    // A part cut off inside an element must not read as a shorter, complete document.
    if (!open_.empty()) return fail(xml_.size(), "元素 " + quoted_tag("<", open_.back()) + " 没有结束");
    return make(XmlEventKind::EndOfInput, xml_.size(), xml_.size());
  }
  if (xml_[pos_] != '<') return scan_text();
  // A "<" as the very last byte, as in "<a>x<", fails at its own offset, 4.
  if (pos_ + 1 >= xml_.size()) return fail(pos_, "“<” 之后没有内容");
  switch (xml_[pos_ + 1]) {
    case '/': return scan_end_tag();
    case '!': return scan_bang();
    case '?': return scan_question();
    default: return scan_tag();
  }
}

Result<XmlEvent> XmlScanner::scan_text() {
  const std::size_t begin = pos_;
  std::size_t end = xml_.find('<', pos_);
  if (end == std::string_view::npos) end = xml_.size();
  pos_ = end;
  XmlEvent e = make(XmlEventKind::Text, begin, end);
  e.content = e.raw;
  return e;
}

Result<XmlEvent> XmlScanner::scan_tag() {
  const std::size_t begin = pos_;
  std::size_t p = begin + 1;
  // The name ends at white space, "/" or ">"; a name of zero bytes, as in "<>" or "< a>", is
  // refused just below.
  while (p < xml_.size() && !is_xml_space(xml_[p]) && xml_[p] != '/' && xml_[p] != '>') {
    if (breaks_name(xml_[p])) return fail(p, "元素名中出现“" + std::string(1, xml_[p]) + "”");
    ++p;
  }
  if (p == begin + 1) return fail(begin, "“<” 之后缺少元素名");
  const std::string_view name = xml_.substr(begin + 1, p - begin - 1);
  const std::size_t attrs_begin = p;

  // The tag ends at the first ">" outside a quoted attribute value.
  char quote = 0;
  // Quotes switch state, so a ">" or "<" inside a quoted value, as in a="x>y", belongs to the
  // value. A quote that is never closed runs to the end, and the tag is reported as not ended.
  for (; p < xml_.size(); ++p) {
    const char c = xml_[p];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      break;
    } else if (c == '<') {
      return fail(p, "标签 " + quoted_tag("<", name) + " 中出现“<”");
    }
  }
  if (p >= xml_.size()) return fail(begin, "标签 " + quoted_tag("<", name) + " 没有结束");

  // A "/" right before ">" marks an empty-element tag. It is left out of attributes, and the name
  // is never pushed, so no end tag is needed.
  const bool empty = xml_[p - 1] == '/';
  const std::size_t attrs_end = empty ? p - 1 : p;
  XmlEvent e = make(empty ? XmlEventKind::EmptyTag : XmlEventKind::StartTag, begin, p + 1);
  e.name = name;
  e.attributes = xml_.substr(attrs_begin, attrs_end - attrs_begin);
  if (!empty) {
    // Checked before the push, so up to kMaxXmlDepth elements may be open; with 4096 open, the
    // next start tag fails at its own offset.
    if (open_.size() >= kMaxXmlDepth) {
      return fail(begin, "元素嵌套超过 " + std::to_string(kMaxXmlDepth) + " 层");
    }
    open_.push_back(name);
  }
  pos_ = p + 1;
  return e;
}

Result<XmlEvent> XmlScanner::scan_end_tag() {
  const std::size_t begin = pos_;
  std::size_t p = begin + 2;
  while (p < xml_.size() && !is_xml_space(xml_[p]) && xml_[p] != '>') {
    if (breaks_name(xml_[p])) return fail(p, "结束标签中出现“" + std::string(1, xml_[p]) + "”");
    ++p;
  }
  // After the name, only white space may stand before ">", so "</w:p >" passes and "</a b>" fails
  // at the offset of b.
  const std::string_view name = xml_.substr(begin + 2, p - begin - 2);
  if (name.empty()) return fail(begin, "“</” 之后缺少元素名");
  while (p < xml_.size() && is_xml_space(xml_[p])) ++p;
  if (p >= xml_.size()) return fail(begin, "结束标签 " + quoted_tag("</", name) + " 没有结束");
  if (xml_[p] != '>') return fail(p, "结束标签 " + quoted_tag("</", name) + " 中有多余内容");
  if (open_.empty()) return fail(begin, "结束标签 " + quoted_tag("</", name) + " 之前没有打开的元素");
  // Names are compared byte for byte as written, so </w:p> cannot close <p> or <a:p>.
  if (open_.back() != name) {
    return fail(begin, "结束标签 " + quoted_tag("</", name) + " 与起始标签 " + quoted_tag("<", open_.back()) +
                           " 不匹配");
  }
  open_.pop_back();
  XmlEvent e = make(XmlEventKind::EndTag, begin, p + 1);
  e.name = name;
  pos_ = p + 1;
  return e;
}

Result<XmlEvent> XmlScanner::scan_bang() {
  const std::string_view rest = xml_.substr(pos_);
  if (rest.starts_with(kCommentOpen)) return delimited(XmlEventKind::Comment, kCommentOpen.size(), "-->", "注释");
  if (rest.starts_with(kCdataOpen)) return delimited(XmlEventKind::Cdata, kCdataOpen.size(), "]]>", "CDATA 段");
  if (rest.starts_with(kDoctypeOpen)) return scan_doctype();
  return fail(pos_, "无法识别的标记 “" + xml_excerpt(rest, 12) + "”");
}

Result<XmlEvent> XmlScanner::scan_question() {
  // Skips the two bytes "<?". The target is the content up to its first white space, and the
  // target "xml" alone makes the event a declaration.
  auto e = delimited(XmlEventKind::ProcessingInstruction, 2, "?>", "处理指令");
  if (!e) return e;
  std::size_t n = 0;
  while (n < e->content.size() && !is_xml_space(e->content[n])) ++n;
  e->name = e->content.substr(0, n);
  if (e->name == "xml") e->kind = XmlEventKind::Declaration;
  return e;
}

Result<XmlEvent> XmlScanner::delimited(XmlEventKind kind, std::size_t open_len, std::string_view close,
                                       std::string_view what) {
  const std::size_t begin = pos_;
  // The closer is searched for after the opener, so it cannot share the opener's bytes; the event
  // ends just past the closer.
  const std::size_t close_at = xml_.find(close, begin + open_len);
  if (close_at == std::string_view::npos) return fail(begin, std::string(what) + "没有结束");
  XmlEvent e = make(kind, begin, close_at + close.size());
  e.content = xml_.substr(begin + open_len, close_at - begin - open_len);
  pos_ = e.end;
  return e;
}

// The document type runs to the first ">" outside quotes, comments and its internal subset
// in brackets; its content is skipped, never interpreted.
Result<XmlEvent> XmlScanner::scan_doctype() {
  const std::size_t begin = pos_;
  std::size_t p = begin + kDoctypeOpen.size();
  char quote = 0;
  std::size_t brackets = 0;
  while (p < xml_.size()) {
    const char c = xml_[p];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (brackets > 0 && xml_.substr(p).starts_with(kCommentOpen)) {
      const std::size_t close = xml_.find("-->", p + kCommentOpen.size());
      if (close == std::string_view::npos) break;
      p = close + 3;
      continue;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      ++brackets;
    } else if (c == ']') {
      if (brackets > 0) --brackets;
    } else if (c == '>' && brackets == 0) {
      XmlEvent e = make(XmlEventKind::Doctype, begin, p + 1);
      e.content = xml_.substr(begin + kDoctypeOpen.size(), p - begin - kDoctypeOpen.size());
      pos_ = p + 1;
      return e;
    }
    ++p;
  }
  return fail(begin, "文档类型声明没有结束");
}

}  // namespace tovalen

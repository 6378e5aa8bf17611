/*
 * Parses a tag's attribute bytes one attribute at a time and reports faults as bad_xml_attribute
 * with their offset in the part. XmlAttributeReader keeps a cursor: next skips white space, reads
 * a key up to white space or "=", then needs "=", a quoted value and white space or the end after
 * the closing quote. find_raw_attribute stops at the first matching key, and xml_attribute_value
 * decodes that match with unescape_xml.
 */
#include "xml/xml_attributes.h"

#include "xml/xml_chars.h"
#include "xml/xml_error.h"
#include "xml/xml_unescape.h"

namespace tovalen {
namespace {


std::size_t offset_of_attributes(const XmlEvent& tag) {
  if (tag.attributes.empty() || tag.raw.empty()) return tag.begin;
  return tag.begin + static_cast<std::size_t>(tag.attributes.data() - tag.raw.data());
}

}  // namespace

XmlAttributeReader::XmlAttributeReader(const XmlEvent& tag)
    : text_(tag.attributes), offset_(offset_of_attributes(tag)) {}

Result<std::optional<XmlAttribute>> XmlAttributeReader::fail(std::size_t at, std::string_view what) {
  // The cursor jumps to the end, so a later call returns none instead of reading past the fault.
  pos_ = text_.size();
  return bad_xml_attribute_error(xml_fault_at(offset_ + at, what));
}

Result<std::optional<XmlAttribute>> XmlAttributeReader::next() {
  while (pos_ < text_.size() && is_xml_space(text_[pos_])) ++pos_;
  if (pos_ >= text_.size()) return std::optional<XmlAttribute>{};

  const std::size_t key_begin = pos_;
  while (pos_ < text_.size() && !is_xml_space(text_[pos_]) && text_[pos_] != '=') {
    if (text_[pos_] == '"' || text_[pos_] == '\'') return fail(pos_, "属性名中出现引号");
    ++pos_;
  }
  const std::string_view key = text_.substr(key_begin, pos_ - key_begin);
  // Happens when "=" comes first, as in <c ="1">.
  if (key.empty()) return fail(key_begin, "属性缺少名字");
  const std::string shown = "属性 " + xml_excerpt(key);

  while (pos_ < text_.size() && is_xml_space(text_[pos_])) ++pos_;
  // In <c checked r="A1"> the key "checked" is followed by "r", not "=".
  if (pos_ >= text_.size() || text_[pos_] != '=') return fail(key_begin, shown + " 缺少“=”和值");
  ++pos_;
  while (pos_ < text_.size() && is_xml_space(text_[pos_])) ++pos_;
  if (pos_ >= text_.size() || (text_[pos_] != '"' && text_[pos_] != '\'')) {
    return fail(key_begin, shown + " 的值没有加引号");
  }
  const char quote = text_[pos_];
  const std::size_t value_begin = pos_ + 1;
  // The value ends at the first quote of the same kind, so 'say "hi"' keeps its double quotes.
  const std::size_t close = text_.find(quote, value_begin);
  if (close == std::string_view::npos) return fail(key_begin, shown + " 的值缺少结尾的引号");
  pos_ = close + 1;
  // This rejects <c a="1"b="2">, reported at the offset of b.
  if (pos_ < text_.size() && !is_xml_space(text_[pos_])) return fail(pos_, shown + " 之后缺少空白");
  return std::optional<XmlAttribute>{XmlAttribute{key, text_.substr(value_begin, close - value_begin)}};
}

Result<std::optional<std::string_view>> find_raw_attribute(const XmlEvent& tag, std::string_view key) {
  XmlAttributeReader reader(tag);
  while (true) {
    auto attr = reader.next();
    if (!attr) return std::move(attr).error();
    if (!attr->has_value()) return std::optional<std::string_view>{};
    // The key is compared as written, prefix included, and the first of duplicate keys wins.
    if ((*attr)->key == key) return std::optional<std::string_view>{(*attr)->raw_value};
  }
}

Result<std::optional<std::string>> xml_attribute_value(const XmlEvent& tag, std::string_view name) {
  auto raw = find_raw_attribute(tag, name);
  if (!raw) return std::move(raw).error();
  if (!raw->has_value()) return std::optional<std::string>{};
  // For example, "A &amp; B" becomes "A & B", while a reference like &nbsp; fails as bad_xml.
  auto decoded = unescape_xml(**raw);
  if (!decoded) return std::move(decoded).error();
  return std::optional<std::string>{std::move(*decoded)};
}

}  // namespace tovalen

/*
 * Builds the internal bad_xml and bad_xml_attribute errors, and the offset-prefixed descriptions
 * and quotable excerpts that readers put into them.
 */
#include "xml/xml_error.h"

#include "lib/utf8.h"

namespace tovalen {

CoreError bad_xml_error(std::string_view description) {
  return internal_error("bad_xml", "XML 解析失败：" + std::string(description));
}

CoreError bad_xml_attribute_error(std::string_view description) {
  return internal_error("bad_xml_attribute", "XML 属性解析失败：" + std::string(description));
}

std::string xml_fault_at(std::size_t offset, std::string_view what) {
  return "位置 " + std::to_string(offset) + "：" + std::string(what);
}

std::string xml_excerpt(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return utf8::decode_lossy(text);
  std::size_t cut = max_bytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return utf8::decode_lossy(text.substr(0, cut)) + "…";
}

}  // namespace tovalen

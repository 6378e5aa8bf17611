// Attributes of a start or empty-element tag, parsed only when asked for: in order, one at a
// time, so that a lookup stops at the first match and never looks at what follows it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "lib/result.h"
#include "xml/xml_scanner.h"

namespace tovalen {

struct XmlAttribute {
  std::string_view key;        // as written, prefix included ("w:val", "xml:space")
  std::string_view raw_value;  // between the quotes, undecoded
};

class XmlAttributeReader {
 public:
  // `attributes` is XmlEvent::attributes; `offset` its position in the part, for messages.
  XmlAttributeReader(std::string_view attributes, std::size_t offset) : text_(attributes), offset_(offset) {}
  explicit XmlAttributeReader(const XmlEvent& tag);

  // The next attribute, none after the last. An attribute without "=", without quotes around
  // its value, without its closing quote or not followed by white space is bad_xml_attribute.
  Result<std::optional<XmlAttribute>> next();

 private:
  Result<std::optional<XmlAttribute>> fail(std::size_t at, std::string_view what);

  std::string_view text_;
  std::size_t offset_;
  std::size_t pos_ = 0;
};

// The raw value of the first attribute whose key equals `key` exactly, or none; an attribute
// that cannot be parsed before it is bad_xml_attribute.
Result<std::optional<std::string_view>> find_raw_attribute(const XmlEvent& tag, std::string_view key);

// The decoded value of the first attribute whose key equals `name` exactly, or none:
// bad_xml_attribute as find_raw_attribute, bad_xml when the value cannot be decoded.
Result<std::optional<std::string>> xml_attribute_value(const XmlEvent& tag, std::string_view name);

}  // namespace tovalen

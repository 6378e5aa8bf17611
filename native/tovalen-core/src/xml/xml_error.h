// The two errors of XML that cannot be read. Both are internal: the parts come from a package
// whose producer wrote them, so unreadable markup means this reader or that producer failed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "lib/core_error.h"

namespace tovalen {

// internal / bad_xml / "XML 解析失败：{}" with the reader's description.
CoreError bad_xml_error(std::string_view description);

// internal / bad_xml_attribute / "XML 属性解析失败：{}" with the reader's description.
CoreError bad_xml_attribute_error(std::string_view description);

// "位置 {offset}：{what}", the form every reader description takes.
std::string xml_fault_at(std::size_t offset, std::string_view what);

// At most `max_bytes` of `text` cut at a UTF-8 boundary, with "…" when cut, invalid bytes
// shown as U+FFFD: an excerpt a message can quote.
std::string xml_excerpt(std::string_view text, std::size_t max_bytes = 40);

}  // namespace tovalen

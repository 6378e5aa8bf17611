#include "xml/xml_unescape.h"

#include <cstdint>
#include <cstring>

#include "lib/utf8.h"
#include "xml/xml_chars.h"
#include "xml/xml_error.h"

namespace tovalen {
namespace {

// Longer than any reference that can be valid ("&#x0010FFFF;" and the like stay far below).
constexpr std::size_t kMaxReferenceBytes = 32;

// The scalar named by the digits of "&#...;" (`body` is the text between "&#" and ";"), or
// none when the digits are missing, not digits, or name no character XML text may carry.
bool parse_char_reference(std::string_view body, char32_t& out) {
  const bool hex = !body.empty() && body.front() == 'x';
  if (hex) body.remove_prefix(1);
  if (body.empty()) return false;
  std::uint32_t value = 0;
  for (char c : body) {
    const int d = digit_value(c, hex);
    if (d < 0) return false;
    value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
    if (value > 0x10FFFF) return false;
  }
  if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return false;
  out = value;
  return true;
}

char predefined_entity(std::string_view name) {
  if (name == "amp") return '&';
  if (name == "lt") return '<';
  if (name == "gt") return '>';
  if (name == "quot") return '"';
  if (name == "apos") return '\'';
  return 0;
}

// Literal bytes between references, copied as they are or with their line ends normalized.
void append_literal(std::string& out, std::string_view bytes, LineEnds line_ends) {
  if (line_ends == LineEnds::AsWritten) {
    out.append(bytes);
  } else {
    append_normalized_line_ends(out, bytes);
  }
}

}  // namespace

void append_normalized_line_ends(std::string& out, std::string_view bytes) {
  std::size_t pos = 0;
  while (true) {
    const void* found = pos < bytes.size() ? std::memchr(bytes.data() + pos, '\r', bytes.size() - pos) : nullptr;
    if (found == nullptr) {
      out.append(bytes.substr(pos));
      return;
    }
    const auto cr = static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
    out.append(bytes.substr(pos, cr - pos));
    out.push_back('\n');
    pos = cr + 1;
    if (pos < bytes.size() && bytes[pos] == '\n') ++pos;  // CR LF is one line end
  }
}

Status append_unescaped(std::string& out, std::string_view raw, LineEnds line_ends) {
  std::size_t pos = 0;
  while (true) {
    const std::size_t amp = raw.find('&', pos);
    if (amp == std::string_view::npos) {
      append_literal(out, raw.substr(pos), line_ends);
      return ok_status();
    }
    append_literal(out, raw.substr(pos, amp - pos), line_ends);
    const std::size_t semi = raw.find(';', amp + 1);
    if (semi == std::string_view::npos || semi - amp > kMaxReferenceBytes) {
      return bad_xml_error("实体引用缺少结尾的分号：" + xml_excerpt(raw.substr(amp), 16));
    }
    const std::string_view body = raw.substr(amp + 1, semi - amp - 1);
    const std::string_view reference = raw.substr(amp, semi - amp + 1);
    if (!body.empty() && body.front() == '#') {
      char32_t scalar = 0;
      if (!parse_char_reference(body.substr(1), scalar)) {
        return bad_xml_error("无效的字符引用 " + xml_excerpt(reference));
      }
      utf8::append_scalar(out, scalar);
    } else if (const char c = predefined_entity(body)) {
      out.push_back(c);
    } else {
      return bad_xml_error("未定义的实体引用 " + xml_excerpt(reference));
    }
    pos = semi + 1;
  }
}

Result<std::string> unescape_xml(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  TOVALEN_TRY(append_unescaped(out, raw));
  return out;
}

}  // namespace tovalen

#include "text_charset.h"

#include <algorithm>
#include <array>

#include "html_encoding_prescan.h"
#include "utf8_sequence.h"

namespace tovalen::webview {
namespace {

std::string lower_ascii(std::string_view bytes) {
  std::string lower(bytes);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool is_xml_type(std::string_view mime) {
  return mime == "text/xml" || mime == "application/xml" || mime.ends_with("+xml");
}

// Whether the file names its own charset where the web view looks for one of its type: an HTML
// page in the meta elements of its first 1,024 bytes, an XML file in its declaration, a style
// sheet in an @charset rule at its very start.
bool declares_charset(std::string_view mime, std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  if (mime == "text/html") return prescan_html_encoding(bytes).has_value();
  if (mime == "text/css") return bytes.starts_with("@charset \"");
  if (is_xml_type(mime)) {
    const std::string lower = lower_ascii(bytes.substr(0, bytes.find("?>")));
    return lower.starts_with("<?xml") && lower.find("encoding") != std::string::npos;
  }
  return false;
}

}  // namespace

bool is_text_type(std::string_view mime) {
  static constexpr std::array<std::string_view, 4> kTextApplications{
      "application/xml", "application/javascript", "application/x-javascript", "application/json"};
  return mime.starts_with("text/") || mime.ends_with("+xml") ||
         std::find(kTextApplications.begin(), kTextApplications.end(), mime) != kTextApplications.end();
}

std::string local_file_content_type(std::string_view mime, std::string_view leading_bytes, bool whole_file) {
  std::string type(mime);
  if (is_text_type(mime) && is_utf8(leading_bytes, !whole_file) && !declares_charset(mime, leading_bytes)) {
    type += "; charset=utf-8";
  }
  return type;
}

}  // namespace tovalen::webview

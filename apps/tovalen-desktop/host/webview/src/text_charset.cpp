#include "text_charset.h"

#include <algorithm>
#include <array>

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

bool has_meta_charset(std::string_view lower) {
  for (std::size_t at = lower.find("<meta"); at != std::string_view::npos; at = lower.find("<meta", at + 1)) {
    const std::size_t end = lower.find('>', at);
    if (lower.substr(at, end == std::string_view::npos ? end : end - at).find("charset") != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

bool declares_charset(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  if (bytes.starts_with("@charset \"")) return true;
  const std::string lower = lower_ascii(bytes);
  if (lower.starts_with("<?xml")) {
    const std::size_t end = lower.find("?>");
    if (std::string_view(lower).substr(0, end).find("encoding") != std::string_view::npos) return true;
  }
  return has_meta_charset(lower);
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
  if (is_text_type(mime) && is_utf8(leading_bytes, !whole_file) && !declares_charset(leading_bytes)) {
    type += "; charset=utf-8";
  }
  return type;
}

}  // namespace tovalen::webview

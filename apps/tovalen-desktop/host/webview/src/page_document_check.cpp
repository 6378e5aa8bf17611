/*
 * Scans a lower-cased copy of the page document, so tag and attribute names match in any case. It
 * reports the first script element without a src attribute, and only when no script fails does it
 * look for a style element. An inline script is therefore reported even when a style element comes
 * before it.
 */
#include "page_document_check.h"

#include <algorithm>
#include <cctype>

namespace tovalen::webview {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// A name ends at the text's end, '>', '/' or whitespace, so "<scripts" and "<styles" are not taken
// for the elements.
bool ends_tag_name(const std::string& text, std::size_t at) {
  return at >= text.size() || text[at] == '>' || text[at] == '/' || std::isspace(static_cast<unsigned char>(text[at]));
}

}  // namespace

std::optional<std::string> inline_content_problem(std::string_view html) {
  const std::string text = lower(html);
  for (std::size_t at = text.find("<script"); at != std::string::npos; at = text.find("<script", at + 1)) {
    if (!ends_tag_name(text, at + 7)) continue;
    const std::size_t close = text.find('>', at);
    const std::string tag = text.substr(at, close == std::string::npos ? std::string::npos : close - at);
    bool has_src = false;
    for (std::size_t s = tag.find("src"); s != std::string::npos; s = tag.find("src", s + 1)) {
      // "src" counts only as a whole attribute name: whitespace before it and '=', whitespace or
      // the tag's end after it, so "data-src" does not count.
      if (std::isspace(static_cast<unsigned char>(tag[s - 1])) && (s + 3 >= tag.size() || tag[s + 3] == '=' ||
                                                                   std::isspace(static_cast<unsigned char>(tag[s + 3])))) {
        has_src = true;
      }
    }
    // Lower-casing keeps byte positions, so `at` and the tag's length also index the original
    // `html`, whose casing is quoted.
    if (!has_src) return "an inline script element: " + std::string(html.substr(at, tag.size() + 1));
  }
  for (std::size_t at = text.find("<style"); at != std::string::npos; at = text.find("<style", at + 1)) {
    if (ends_tag_name(text, at + 6)) return std::string("a style element");
  }
  return std::nullopt;
}

}  // namespace tovalen::webview

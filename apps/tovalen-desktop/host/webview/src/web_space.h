// White space as the web's own texts define it, for the readers of headers, policies and pages.
#pragma once

#include <string_view>

namespace tovalen::webview {

// HTTP's optional white space (space and tab) taken off both ends of a header value or of a
// policy's directive.
inline std::string_view trim_http_space(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// ASCII white space as HTML's parsers know it: tab, line feed, form feed, carriage return, space.
inline bool is_html_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

}  // namespace tovalen::webview

#include "navigation_policy.h"

#include <array>

namespace tovalen::webview {

bool is_page_address(std::string_view uri) {
  return uri == "tovalen://localhost" || uri.starts_with("tovalen://localhost/");
}

bool navigation_allowed(std::string_view uri) {
  if (is_page_address(uri)) return true;
  static constexpr std::array<std::string_view, 3> kFramePrefixes{
      "asset://localhost/", "blob:tovalen://localhost/", "about:srcdoc"};
  for (std::string_view prefix : kFramePrefixes) {
    if (uri.starts_with(prefix)) return true;
  }
  return uri == "about:blank";
}

}  // namespace tovalen::webview

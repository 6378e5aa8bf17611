/*
 * Decides where the web view may go. navigation_allowed accepts the page's own addresses,
 * local-file addresses, blob addresses of the page, inline frame documents and about:blank.
 * link_allowed narrows this for links: a local-file address passes only when it parses to a
 * preview that the caller's `known_preview` accepts.
 */
#include "navigation_policy.h"

#include <array>

#include "local_file_path.h"
#include "origins.h"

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

bool link_allowed(std::string_view uri, const std::function<bool(std::string_view)>& known_preview) {
  if (!navigation_allowed(uri)) return false;
  const std::string local_origin = std::string(kLocalFileOrigin) + "/";
  if (!uri.starts_with(local_origin)) return true;
  std::string_view path = uri.substr(local_origin.size() - 1);
  path = path.substr(0, path.find_first_of("?#"));
  const LocalFileAddress named = parse_local_file_address(path);
  return named.status == 200 && !named.preview.empty() && known_preview(named.preview);
}

}  // namespace tovalen::webview

// How one request of the web view to the page's own origin is answered from the asset table.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "asset_table.h"

namespace tovalen::webview {

struct ServedResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// The request path without one trailing "/", percent-decoded (invalid UTF-8 becomes U+FFFD),
// without one leading "/"; "index.html" when that leaves nothing.
std::string clean_page_path(std::string_view request_path);

// Every path is answered: one that names no file gets the page document. Headers:
// Content-Type; Content-Security-Policy (only for a key ending in ".html": the policy with the
// table's script hashes); Access-Control-Allow-Origin (the page's origin). A table without a
// readable page document answers 500.
ServedResponse serve_page_request(const AssetTable& table, std::string_view policy, std::string_view request_path);

}  // namespace tovalen::webview

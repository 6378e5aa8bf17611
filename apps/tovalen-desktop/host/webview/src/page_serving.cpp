/*
 * Answers a request to the page origin. The path is normalised by clean_page_path and looked up in
 * the asset table. The found bytes are returned with a content type, the policy with the table's
 * script hashes for HTML keys, and the page origin as the allowed origin.
 */
#include "page_serving.h"

#include "content_policy.h"
#include "mime_type.h"
#include "origins.h"
#include "percent_encoding.h"

namespace tovalen::webview {

std::string clean_page_path(std::string_view request_path) {
  if (!request_path.empty() && request_path.back() == '/') request_path.remove_suffix(1);
  std::string path = percent_decode_utf8_lossy(request_path);
  if (path.empty()) return "index.html";
  if (path.front() == '/') path.erase(0, 1);
  return path;
}

ServedResponse serve_page_request(const AssetTable& table, std::string_view policy, std::string_view request_path) {
  const std::string path = clean_page_path(request_path);
  std::optional<FoundAsset> found = lookup_asset(table, path);
  ServedResponse response;
  // Lookup falls back to the page document, so finding nothing means the table lacks even that. A
  // plain-text 500 is the only non-200 answer.
  if (!found) {
    response.status = 500;
    response.headers = {{"Content-Type", "text/plain"}};
    response.body = "the embedded page is missing";
    return response;
  }
  response.headers.emplace_back("Content-Type", std::string(page_mime_type(path, found->bytes)));
  // The resolved key decides, not the request path: "/guide" resolves to "guide.html" and so gets
  // the policy.
  if (found->key.ends_with(".html")) {
    response.headers.emplace_back("Content-Security-Policy", page_csp_header(policy, table.script_hashes));
  }
  response.headers.emplace_back("Access-Control-Allow-Origin", std::string(kPageOrigin));
  response.body = std::move(found->bytes);
  return response;
}

}  // namespace tovalen::webview

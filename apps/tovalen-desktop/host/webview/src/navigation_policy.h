// Where the window may navigate: the page itself, and, for the page's frames, local files,
// blobs of the page and inline frame documents. Everything else (web addresses, file: URLs,
// the IPC origin, data: and javascript: URLs) is refused.
#pragma once

#include <string_view>

namespace tovalen::webview {

bool is_page_address(std::string_view uri);

bool navigation_allowed(std::string_view uri);

}  // namespace tovalen::webview

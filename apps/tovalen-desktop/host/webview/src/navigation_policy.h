// Where the window may navigate: the page itself, and, for the page's frames, local files,
// blobs of the page and inline frame documents. Everything else (web addresses, file: URLs,
// the IPC origin, data: and javascript: URLs) is refused.
#pragma once

#include <functional>
#include <string_view>

namespace tovalen::webview {

bool is_page_address(std::string_view uri);

bool navigation_allowed(std::string_view uri);

// Whether a link of a shown page (one clicked, or a form sent) may lead to `uri`: where the
// window may navigate, but a local file only by an address of a preview the window already
// serves (`known_preview` tells), which holds it to that preview's folder. An address of a
// preview of the link's own making, or of no preview, would show any file of the disk.
bool link_allowed(std::string_view uri, const std::function<bool(std::string_view)>& known_preview);

}  // namespace tovalen::webview

// The page's content-security policy and the header under which the page document is served;
// the policy of what is served from local files.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tovalen::webview {

// Scripts only from the page's own origin (and their hashes), inline styles allowed, calls
// only to the IPC origin, media and frames from the page, local files, blobs (and data URLs
// for images); no plug-ins, base element or form submission. "asset:" and "ipc:" are named as
// schemes and as origins.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; "
    "script-src 'self'; "
    "style-src 'self' 'unsafe-inline'; "
    "img-src 'self' asset: asset://localhost blob: data:; "
    "media-src 'self' asset: asset://localhost blob:; "
    "worker-src 'self' blob:; "
    "connect-src ipc: ipc://localhost; "
    "frame-src 'self' asset: asset://localhost blob:; "
    "object-src 'none'; "
    "base-uri 'none'; "
    "form-action 'none'";

// The policy with every script hash appended to script-src ('self' first, added when absent).
// Directives keep the policy's order, each written once as its name and sources separated by
// single spaces; directives are separated by "; ".
std::string page_csp_header(std::string_view policy, std::span<const std::string_view> script_hashes);

// The policy sent with every local-file response. A document shown from a local file (the
// web-page preview's frame) loads images, styles, fonts and media only from `folder_address`
// (the local-file address of its own folder, ending in "/", each segment percent-encoded) and
// below, and from data: URLs (pictures excepted: the local-file origin serves a text's data:
// pictures under addresses of their own, where they are counted); nothing from the network, no script, frame, plug-in or
// connection. The web view decodes a source's path before comparing it, and a path ending in
// "/" admits every address path that begins with it. Without a folder address (a document
// under the one-component form) it loads local files from nowhere.
std::string local_file_policy(std::string_view folder_address);

}  // namespace tovalen::webview

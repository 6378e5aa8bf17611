// The character encoding an HTML page declares in its first bytes, found the way browsers look
// for it before they parse the page.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tovalen::webview {

// Browsers look for a declaration in this many leading bytes only.
inline constexpr std::size_t kHtmlPrescanBytes = 1024;

// The encoding that the first kHtmlPrescanBytes of `bytes` declare, or none. Only a meta
// element counts, and of it only a `charset` attribute or the `content` of one whose
// `http-equiv` is "content-type"; comments, other elements and their attributes, and text are
// stepped over, so `<meta name="description" content="a charset demo">` or
// `<!-- <meta charset="gbk"> -->` declare nothing. An unknown label declares nothing either; a
// declared UTF-16 reads as UTF-8 and x-user-defined as windows-1252, as browsers read them.
std::optional<std::string_view> prescan_html_encoding(std::string_view bytes);

}  // namespace tovalen::webview

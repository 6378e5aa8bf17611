// Whether a file's bytes are a font the web view would parse: it recognises a font by its
// leading bytes, whatever the file is named or the type it is served as.
#pragma once

#include <string_view>

namespace tovalen::webview {

// Bytes read to tell a font.
inline constexpr std::size_t kWebFontSignatureBytes = 4;

// True for the leading bytes of a TrueType or OpenType font, a font collection, or a WOFF or
// WOFF2 font.
bool is_web_font(std::string_view leading);

}  // namespace tovalen::webview

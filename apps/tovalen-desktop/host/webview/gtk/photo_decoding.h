// The copy of a large photo served to a preview in its place (photo_copy.h), decoded with the
// system's JPEG loader on the calling thread: never the window's own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovalen::webview {

// The SVG picture served in place of the JPEG `bytes` to a preview on a screen `screen_width`
// device pixels wide, or nothing when the bytes do not decode (the web view is then given the
// photo itself, and fails on it as it would).
std::optional<std::string> decode_photo_copy(std::string_view bytes, std::uint64_t screen_width);

}  // namespace tovalen::webview

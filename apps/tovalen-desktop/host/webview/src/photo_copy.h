// A photo a previewed page shows is decoded by the web view on the page's own thread, and
// whole: a phone photo of 12 million pixels holds that thread half a second or more however
// small the page shows it. A large JPEG served to a preview is therefore decoded by the window,
// on a worker thread of its own, and served as a copy no wider than the screen, wrapped in an
// SVG picture of the photo's own size, so that the page lays it out exactly as it would the
// photo (its natural size, its proportions, a background's tiling) and the web view decodes
// only the copy.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "picture_header.h"

namespace tovalen::webview {

struct PhotoSize {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  bool operator==(const PhotoSize&) const = default;
};

// Whether a picture served to a preview on a screen `screen_width` device pixels wide is
// served as a copy: a measured still JPEG whose copy holds at most half its pixels, whichever
// way its orientation turns it.
bool served_as_copy(const PictureHeader& picture, std::uint64_t screen_width);

// The size the JPEG decoder is asked for, before the photo's orientation is known: the stored
// size scaled so that its shorter side is the screen's width, or the stored size when that
// side is narrower. Turned a quarter, the photo's width is that shorter side.
PhotoSize decoding_size(PhotoSize stored, std::uint64_t screen_width);

// The copy of a photo of `natural` size (as shown, turned by its orientation): no wider than
// the screen, in the photo's proportions, at least one pixel each way.
PhotoSize copy_size(PhotoSize natural, std::uint64_t screen_width);

// The answer served in place of the photo: an SVG picture of the photo's natural size that
// draws the copy (a JPEG, given in base64) over all of it.
std::string photo_copy_svg(PhotoSize natural, std::string_view jpeg_base64);

// The type the answer is served with.
inline constexpr std::string_view kPhotoCopyType = "image/svg+xml";

}  // namespace tovalen::webview

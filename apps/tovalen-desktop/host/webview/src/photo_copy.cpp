#include "photo_copy.h"

#include <algorithm>

namespace tovalen::webview {
namespace {

// `value` × `numerator` / `denominator`, rounded to the nearest, at least 1.
std::uint64_t scaled(std::uint64_t value, std::uint64_t numerator, std::uint64_t denominator) {
  const auto product = static_cast<unsigned __int128>(value) * numerator;
  return std::max<std::uint64_t>(1, static_cast<std::uint64_t>((product + denominator / 2) / denominator));
}

}  // namespace

bool served_as_copy(const PictureHeader& picture, std::uint64_t screen_width) {
  if (picture.format != "JPEG" || !picture.measured || picture.frames != 1 || screen_width == 0) return false;
  // Either side may be the width once turned: the copy is at most half the photo when the
  // narrower side is at least √2 times the screen's width.
  const auto narrower = static_cast<unsigned __int128>(std::min(picture.width, picture.height));
  return narrower * narrower >= 2 * static_cast<unsigned __int128>(screen_width) * screen_width;
}

PhotoSize decoding_size(PhotoSize stored, std::uint64_t screen_width) {
  const std::uint64_t narrower = std::min(stored.width, stored.height);
  if (narrower <= screen_width) return stored;
  return {scaled(stored.width, screen_width, narrower), scaled(stored.height, screen_width, narrower)};
}

PhotoSize copy_size(PhotoSize natural, std::uint64_t screen_width) {
  if (natural.width <= screen_width) return natural;
  return {screen_width, scaled(natural.height, screen_width, natural.width)};
}

std::string photo_copy_svg(PhotoSize natural, std::string_view jpeg_base64) {
  const std::string width = std::to_string(natural.width);
  const std::string height = std::to_string(natural.height);
  std::string svg;
  svg.reserve(jpeg_base64.size() + 256);
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" + height + "\" viewBox=\"0 0 " +
         width + " " + height + "\"><image width=\"" + width + "\" height=\"" + height +
         "\" preserveAspectRatio=\"none\" href=\"data:image/jpeg;base64,";
  svg += jpeg_base64;
  svg += "\"/></svg>";
  return svg;
}

}  // namespace tovalen::webview

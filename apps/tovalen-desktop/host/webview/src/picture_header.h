// The size of a picture, read from its header before anything decodes it: what decoding it
// would cost is its area, whatever the file's own size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tovalen::webview {

// Up to `count` bytes of the file from `offset` on; fewer at its end.
using ReadAt = std::function<std::string(std::uint64_t offset, std::size_t count)>;

struct PictureHeader {
  // "PNG", "JPEG", "GIF", "BMP", "ICO", "WebP", "AVIF", "TIFF" or "PSD" when the leading bytes
  // are those of a picture (as the web view tells pictures, whatever the file's name or type);
  // empty otherwise.
  std::string_view format;
  // False for a picture whose size cannot be told: a header cut short, one whose fields lead
  // past the file or nowhere, a size of 0, or one found only further into the file than a
  // header reasonably lies.
  bool measured = false;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  // The frames of an animation, each of which the web view keeps decoded while it plays; 1 for
  // a still picture.
  std::uint64_t frames = 1;
  // A progressive JPEG: its decoder holds every coefficient of the picture until the last scan,
  // beside the decoded pixels.
  bool progressive = false;

  bool is_picture() const { return !format.empty(); }
  // Width times height, or the largest number when that overflows.
  std::uint64_t area() const { return saturating_product(width, height); }
  // The pixels the web view holds decoded to show the picture: its area for every frame, and
  // weighed kProgressiveWeight for a progressive JPEG (a coefficient of two bytes for each of up
  // to three samples a pixel, beside the pixel's four bytes, measured 1.4 GB for a picture of
  // 100 million pixels).
  std::uint64_t decoded_pixels() const {
    return saturating_product(saturating_product(area(), frames), progressive ? kProgressiveWeight : 1);
  }

  static constexpr std::uint64_t kProgressiveWeight = 3;
  static constexpr std::uint64_t saturating_product(std::uint64_t a, std::uint64_t b) {
    return a != 0 && b > ~std::uint64_t{0} / a ? ~std::uint64_t{0} : a * b;
  }
};

// The format and size of the picture whose bytes `read_at` gives. The size is the largest one
// a decoder would allocate: an animation's canvas, a GIF's first frame where it outgrows the
// canvas, the largest image of an icon, the largest image of an AVIF file.
PictureHeader read_picture_header(const ReadAt& read_at);

}  // namespace tovalen::webview

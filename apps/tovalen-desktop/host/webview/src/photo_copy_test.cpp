#include "photo_copy.h"

#include <gtest/gtest.h>

namespace tovalen::webview {
namespace {

PictureHeader jpeg_header(std::uint64_t width, std::uint64_t height) {
  PictureHeader header;
  header.format = "JPEG";
  header.measured = true;
  header.width = width;
  header.height = height;
  return header;
}

TEST(PhotoCopy, OnlyAMeasuredStillJpegOfTwiceTheScreensPixelsIsCopied) {
  PictureHeader png = jpeg_header(8000, 6000);
  png.format = "PNG";
  PictureHeader unmeasured = jpeg_header(8000, 6000);
  unmeasured.measured = false;
  struct Case {
    PictureHeader picture;
    std::uint64_t screen;
    bool copied;
  } cases[] = {
      {jpeg_header(4000, 3000), 1920, true},   // a phone photo: its copy 1920 × 1440, 23% of it
      {jpeg_header(3000, 4000), 1920, true},   // upright: the copy 1920 × 2560
      {jpeg_header(2715, 2715), 1920, false},  // a copy of more than half its pixels
      {jpeg_header(2716, 2716), 1920, true},
      {jpeg_header(12000, 1000), 1920, false},  // a panorama: turned, the copy would be no smaller
      {jpeg_header(8160, 6120), 3840, true},
      {jpeg_header(4000, 3000), 3840, false},
      {png, 1920, false},
      {unmeasured, 1920, false},
      {jpeg_header(4000, 3000), 0, false},  // no screen yet
  };
  for (const Case& c : cases) {
    EXPECT_EQ(served_as_copy(c.picture, c.screen), c.copied)
        << c.picture.format << " " << c.picture.width << "×" << c.picture.height << " on " << c.screen;
  }
}

TEST(PhotoCopy, DecodedWithItsShorterSideTheScreensWidthThenCopiedNoWiderThanTheScreen) {
  // Asked of the decoder before the orientation is known: whichever way the photo is turned,
  // its width once shown is at least the screen's.
  EXPECT_EQ(decoding_size({4000, 3000}, 1920), (PhotoSize{2560, 1920}));
  EXPECT_EQ(decoding_size({6120, 8160}, 1920), (PhotoSize{1920, 2560}));
  EXPECT_EQ(decoding_size({1600, 1200}, 1920), (PhotoSize{1600, 1200}));
  EXPECT_EQ(decoding_size({4001, 3001}, 1920), (PhotoSize{2560, 1920}));  // rounded to the nearest
  // The copy, of the photo as shown: a turned phone photo keeps its full width on the screen.
  EXPECT_EQ(copy_size({8160, 6120}, 1920), (PhotoSize{1920, 1440}));
  EXPECT_EQ(copy_size({6120, 8160}, 1920), (PhotoSize{1920, 2560}));
  EXPECT_EQ(copy_size({1920, 5000}, 1920), (PhotoSize{1920, 5000}));
  EXPECT_EQ(copy_size({100000, 10}, 1920), (PhotoSize{1920, 1}));  // never less than a pixel
}

TEST(PhotoCopy, TheCopyIsDrawnOverThePhotosWholeNaturalSize) {
  EXPECT_EQ(photo_copy_svg({6120, 8160}, "/9j/4AA="),
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"6120\" height=\"8160\" viewBox=\"0 0 6120 8160\">"
            "<image width=\"6120\" height=\"8160\" preserveAspectRatio=\"none\" href=\"data:image/jpeg;base64,/9j/4AA=\"/></svg>");
}

}  // namespace
}  // namespace tovalen::webview

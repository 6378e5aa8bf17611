/*
 * Each test builds a picture file byte by byte with small writers of big- and little-endian
 * fields, chunks, segments, boxes and directories, then hands it to read_picture_header through
 * header_of, which serves the bytes from a string as a ReadAt would. The tests check, in turn, the
 * width and height each format reports; that cut or contradictory headers still name their format
 * but stay unmeasured; frame counts, the progressive flag and decoded_pixels; saturation of the
 * area; and that other kinds of file are no picture at all.
 */
#include "picture_header.h"

#include <gtest/gtest.h>

#include <string>

namespace tovalen::webview {
namespace {

using namespace std::string_literals;

// The writers match the reader's byte order: be16(0x1234) gives 0x12 then 0x34 and le16 the
// reverse, with char() keeping the low byte; the wider ones join two halves in the same order.
std::string be16(std::uint32_t v) { return {char(v >> 8), char(v)}; }
std::string le16(std::uint32_t v) { return {char(v), char(v >> 8)}; }
std::string be32(std::uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }
std::string le32(std::uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }
std::string le64(std::uint64_t v) { return le32(static_cast<std::uint32_t>(v)) + le32(static_cast<std::uint32_t>(v >> 32)); }

// The IHDR length and type are parameters so a header can claim another length or come as the
// wrong chunk; the zero CRC is never checked, and the trailing zero length and "IDAT" lie past the
// 24 bytes png() reads.
std::string png(std::uint32_t width, std::uint32_t height, std::uint32_t length = 13, std::string type = "IHDR") {
  return "\x89PNG\r\n\x1a\n"s + be32(length) + type + be32(width) + be32(height) + "\x08\x06\0\0\0"s + be32(0) +
         be32(0) + "IDAT";
}

// The length field counts its own two bytes: a payload of "x" gives a length of 3.
std::string jpeg_segment(unsigned char marker, const std::string& payload) {
  return "\xFF"s + char(marker) + be16(static_cast<std::uint32_t>(payload.size() + 2)) + payload;
}

// `before` goes between the JFIF segment and the frame; the frame payload is precision, height,
// then width, which the reader finds at offsets 3 and 5 past the marker. The scan and its two data
// bytes are never reached.
std::string jpeg_bytes(unsigned char frame, std::uint32_t width, std::uint32_t height, std::string before = "") {
  return "\xFF\xD8"s + jpeg_segment(0xE0, "JFIF\0\1\1\0\0\1\0\1\0\0"s) + before +
         jpeg_segment(frame, "\x08"s + be16(height) + be16(width) + "\x03\x01\x22\0\x02\x11\x01\x03\x11\x01"s) +
         jpeg_segment(0xDA, "\x03\x01\0\x02\x11\x03\x11\0\x3f\0"s) + "\x12\x34";
}

// Flags 0x80 with size bits 0 announce a global colour table of 3 << 1 = 6 bytes, which the six
// zero bytes after the background and aspect bytes fill.
std::string gif(std::uint32_t width, std::uint32_t height, std::string blocks) {
  return "GIF89a"s + le16(width) + le16(height) + "\x80\0\0"s + std::string(6, '\0') + blocks;
}

// One image of a GIF, with its local colour table when `flags` says so, and no trailer.
std::string gif_image(std::uint32_t width, std::uint32_t height, char flags = 0) {
  // Flags '\x80' get a local table of 3 << 1 = 6 bytes, which the reader must skip to find the LZW
  // code size.
  const std::string table = flags & 0x80 ? std::string(6, '\x11') : "";
  // After the descriptor come code size 2, one sub-block of two data bytes and the empty
  // terminator.
  return "\x2C"s + le16(0) + le16(0) + le16(width) + le16(height) + flags + table + "\x02\x02\x44\x01\0"s;
}

// The frame sits at (x, y), so a first frame at x = 100 that is 30000 wide widens a 1-pixel canvas
// to 30100; it ends with the trailer 0x3B.
std::string gif_frame(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
  return "\x2C"s + le16(x) + le16(y) + le16(width) + le16(height) + "\0\x02\x02\x44\x01\0\x3B"s;
}

// A GIF comment of `size` bytes in sub-blocks of 255.
std::string gif_comment(std::size_t size) {
  // Introducer 0x21 and comment label 0xFE; 70,000 bytes make 274 full sub-blocks (69,870 bytes)
  // and one of 130, longer than the Cursor's 64 KiB window.
  std::string comment = "\x21\xFE"s;
  for (; size >= 255; size -= 255) comment += "\xFF"s + std::string(255, 'c');
  if (size > 0) comment += char(size) + std::string(size, 'c');
  return comment + '\0';
}

// A PNG chunk: data length, type, data and a zero CRC.
std::string png_chunk(const std::string& type, const std::string& data) {
  return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(0);
}

// A PNG whose chunks after its header are `chunks`.
std::string png_with(std::uint32_t width, std::uint32_t height, const std::string& chunks) {
  // The IHDR data is 13 bytes, so `chunks` land before the first IDAT, where png_frames stops
  // looking for acTL.
  return "\x89PNG\r\n\x1a\n"s + png_chunk("IHDR", be32(width) + be32(height) + "\x08\x06\0\0\0"s) + chunks +
         png_chunk("IDAT", "x") + png_chunk("IEND", "");
}

// A 54-byte file header and 40-byte info header; a negative height is stored as its two's
// complement (top-down), which the reader turns back into its magnitude.
std::string bmp_info(std::int32_t width, std::int32_t height) {
  return "BM"s + le32(70) + le32(0) + le32(54) + le32(40) + le32(static_cast<std::uint32_t>(width)) +
         le32(static_cast<std::uint32_t>(height)) + le16(1) + le16(24) + std::string(24, '\0');
}

// An icon of images given as (listed width byte, listed height byte, image bytes).
std::string icon(const std::vector<std::tuple<int, int, std::string>>& images) {
  // Images follow the 16-byte directory entries in order, so the first starts at 6 + 16 * n.
  std::string directory = "\0\0\1\0"s + le16(static_cast<std::uint32_t>(images.size()));
  std::string data;
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (const auto& [w, h, image] : images) {
    // A listed width or height byte of 0 is read as 256; the last field is the image's offset in
    // the file.
    directory += std::string{char(w), char(h), 0, 0} + le16(1) + le16(32) + le32(static_cast<std::uint32_t>(image.size())) +
                 le32(offset + static_cast<std::uint32_t>(data.size()));
    data += image;
  }
  return directory + data;
}

// The chunk header sits at 12, so its payload starts at 20: a VP8 start code written after three
// frame-tag bytes lands at 23, where webp() checks it. Odd payloads get no padding byte here.
std::string riff(const std::string& chunk, const std::string& payload) {
  return "RIFF"s + le32(static_cast<std::uint32_t>(payload.size() + 12)) + "WEBP" + chunk +
         le32(static_cast<std::uint32_t>(payload.size())) + payload;
}

// The 32-bit size covers the 8-byte header and the contents.
std::string box(const std::string& type, const std::string& contents) {
  return be32(static_cast<std::uint32_t>(contents.size() + 8)) + type + contents;
}

// Four zero bytes of version and flags, which the reader skips for meta and steps over to reach
// ispe's width.
std::string full_box(const std::string& type, const std::string& contents) { return box(type, "\0\0\0\0"s + contents); }

std::string ispe(std::uint32_t width, std::uint32_t height) { return full_box("ispe", be32(width) + be32(height)); }

// ftyp holds the major brand at 8, minor version 0 at 12 (which has_avif_brand skips), then mif1,
// miaf and the brand again; properties sit under meta, iprp and ipco, after a 20-byte hdlr the
// walk passes over.
std::string avif(const std::string& properties, const std::string& brand = "avif") {
  return box("ftyp", brand + be32(0) + "mif1miaf" + brand) +
         full_box("meta", full_box("hdlr", std::string(20, '\0')) + box("iprp", box("ipco", properties))) +
         box("mdat", std::string(40, '\x55'));
}

// One directory at offset 8 of three 12-byte entries; type 3 stores its value in two bytes with
// two of padding, other types in four. Tag 259 is passed over by the reader.
std::string tiff_ii(std::uint32_t width, std::uint16_t width_type, std::uint32_t height) {
  const auto entry = [](std::uint32_t tag, std::uint32_t type, std::uint32_t value) {
    return le16(tag) + le16(type) + le32(1) + (type == 3 ? le16(value) + le16(0) : le32(value));
  };
  return "II*\0"s + le32(8) + le16(3) + entry(256, width_type, width) + entry(257, 3, height) + entry(259, 3, 1) + le32(0);
}

// Height is listed before width, so the reader must not rely on tag order.
std::string tiff_mm(std::uint32_t width, std::uint32_t height) {
  const auto entry = [](std::uint32_t tag, std::uint32_t value) { return be16(tag) + be16(4) + be32(1) + be32(value); };
  return "MM\0*"s + be32(8) + be16(2) + entry(257, height) + entry(256, width) + be32(0);
}

// BigTIFF: offsets of 8 bytes, first directory at 16, a 64-bit count, and 20-byte entries whose
// type-16 value sits 12 bytes in.
std::string bigtiff(std::uint64_t width, std::uint64_t height) {
  const auto entry = [](std::uint32_t tag, std::uint64_t value) { return le16(tag) + le16(16) + le64(1) + le64(value); };
  return "II+\0"s + le16(8) + le16(0) + le64(16) + le64(2) + entry(256, width) + entry(257, height) + le64(0);
}

// Height at 14 and width at 18, before depth and colour mode.
std::string psd(std::uint32_t version, std::uint32_t width, std::uint32_t height) {
  return "8BPS"s + be16(version) + std::string(6, '\0') + be16(3) + be32(height) + be32(width) + be16(8) + be16(3);
}

// A read past the end gives nothing and substr clips a read across the end, so every reader meets
// a short file as a real one would present it.
PictureHeader header_of(const std::string& bytes) {
  return read_picture_header([&bytes](std::uint64_t offset, std::size_t count) {
    return offset >= bytes.size() ? std::string() : bytes.substr(offset, count);
  });
}

TEST(PictureHeader, EachFormatIsMeasuredFromItsHeader) {
  // A payload of 65,006 bytes makes a length of 65,008 that still fits 16 bits; two of them push
  // the frame far past the JPEG cursor's 4096-byte window, and the two 0xFF after them are fill
  // bytes.
  const std::string big_exif = jpeg_segment(0xE1, "Exif\0\0"s + std::string(65000, 'x'));
  // Worked sizes: lossy WebP masks 0x3FFF and 0x2000 to 16383 and 8192; lossless adds 1 to the
  // stored 9998 and 7998; VP8X adds 1 to 0xFFFFFF and to 19999. The restart marker 0xD0 has no
  // length, while 0xCC is a table segment rather than a frame, so 0xC9 after it gives 17 × 9.
  struct Case {
    const char* name;
    std::string bytes;
    const char* format;
    std::uint64_t width, height;
  } cases[] = {
      {"png", png(20000, 20000), "PNG", 20000, 20000},
      {"png, the largest size a PNG may give", png(0x7FFFFFFF, 3), "PNG", 0x7FFFFFFF, 3},
      {"baseline jpeg", jpeg_bytes(0xC0, 4000, 3000), "JPEG", 4000, 3000},
      {"progressive jpeg after large metadata and fill bytes",
       jpeg_bytes(0xC2, 65535, 65535, big_exif + big_exif + "\xFF\xFF"s), "JPEG", 65535, 65535},
      {"jpeg after a restart marker and an arithmetic table", jpeg_bytes(0xC9, 17, 9, "\xFF\xD0"s + jpeg_segment(0xCC, "\x01\x02")),
       "JPEG", 17, 9},
      {"gif", gif(640, 480, "\x21\xF9\x04\0\0\0\0\0"s + gif_frame(0, 0, 640, 480)), "GIF", 640, 480},
      {"gif whose first frame outgrows its canvas",
       gif(1, 1, "\x21\xFE\x03" "abc" "\x02" "zz\0"s + gif_frame(100, 0, 30000, 20000)), "GIF", 30100, 20000},
      {"gif without a frame", gif(300, 200, "\x3B"), "GIF", 300, 200},
      // Followed where the decoders are lenient: libjpeg skips stray bytes before a marker.
      {"jpeg with two stray bytes between segments", jpeg_bytes(0xC0, 4000, 3000, jpeg_segment(0xE1, "x") + "\x00\x7F"s), "JPEG",
       4000, 3000},
      {"gif with 70 KB of comment before its first frame", gif(640, 480, gif_comment(70'000) + gif_frame(0, 0, 640, 480)),
       "GIF", 640, 480},
      {"bmp, bottom-up", bmp_info(5000, 4000), "BMP", 5000, 4000},
      {"bmp, top-down", bmp_info(5000, -4000), "BMP", 5000, 4000},
      {"bmp, the smallest header", "BM"s + le32(30) + le32(0) + le32(26) + le32(12) + le16(800) + le16(600) + le16(1) + le16(24),
       "BMP", 800, 600},
      {"icon: the largest of its images, a PNG inside it",
       icon({{16, 16, png(16, 16)}, {0, 0, png(20000, 10000)}}), "ICO", 20000, 10000},
      {"icon: a bitmap image larger than its listing", icon({{32, 32, le32(40) + le32(3000) + le32(6000) + std::string(28, '\0')}}),
       "ICO", 3000, 6000},
      {"lossy webp", riff("VP8 ", "\x10\x02\0\x9D\x01\x2A"s + le16(0x3FFF) + le16(0x2000) + "\0\0"s), "WebP", 16383, 8192},
      {"lossless webp", riff("VP8L", "\x2F"s + le32((9999 - 1) | (7999u - 1) << 14) + "\0\0\0\0\0"s), "WebP", 9999, 7999},
      {"extended webp: the canvas of an animation", riff("VP8X", "\x12\0\0\0"s + "\xFF\xFF\xFF"s + "\x1F\x4E\0"s + "\0\0"s),
       "WebP", 16777216, 20000},
      {"avif: the largest of its images", avif(full_box("pixi", "\x03\x08\x08\x08"s) + ispe(512, 512) + ispe(12000, 9000)),
       "AVIF", 12000, 9000},
      {"avif sequence", avif(ispe(640, 360), "avis"), "AVIF", 640, 360},
      {"tiff, little-endian, short width", tiff_ii(3000, 3, 2000), "TIFF", 3000, 2000},
      {"tiff, little-endian, long width", tiff_ii(70000, 4, 2000), "TIFF", 70000, 2000},
      {"tiff, big-endian", tiff_mm(100000, 100000), "TIFF", 100000, 100000},
      {"bigtiff", bigtiff(5'000'000'000ull, 2), "TIFF", 5'000'000'000ull, 2},
      {"psd", psd(1, 30000, 30000), "PSD", 30000, 30000},
      {"psb", psd(2, 300000, 1000), "PSD", 300000, 1000},
  };
  // Each case must name its format and come out measured, with exactly the expected width and
  // height.
  for (const Case& c : cases) {
    const PictureHeader found = header_of(c.bytes);
    EXPECT_EQ(found.format, c.format) << c.name;
    EXPECT_TRUE(found.measured) << c.name;
    EXPECT_EQ(found.width, c.width) << c.name;
    EXPECT_EQ(found.height, c.height) << c.name;
  }
}

TEST(PictureHeader, CutOrLyingHeadersAreAPictureOfUnknownSize) {
  // The scan marker arrives before any frame, so no size can be told.
  const std::string jpeg_without_frame = "\xFF\xD8"s + jpeg_segment(0xE0, "JFIF") + jpeg_segment(0xDA, "\x01") + "data";
  std::string endless_jpeg = "\xFF\xD8"s;
  // Each APP2 segment is 5 bytes; 2000 of them exceed the 1024 segments walked, so the frame
  // appended after them (SOI dropped) is never reached.
  for (int i = 0; i < 2000; ++i) endless_jpeg += jpeg_segment(0xE2, "x");
  // For example, a segment cut to "\xFF\xE1\0" plus 0x7F claims 127 bytes and sends the walk past
  // the file; 0x80000000 exceeds 0x7FFFFFFF; 300 icon images exceed 256; and an ipco claiming 4000
  // bytes inside an 8-byte iprp fails below the whole-file level.
  struct Case {
    const char* name;
    std::string bytes;
    const char* format;
  } cases[] = {
      {"png cut inside its header", png(100, 100).substr(0, 20), "PNG"},
      {"png whose first chunk is not its header", png(100, 100, 13, "IDAT"), "PNG"},
      {"png whose header claims another length", png(100, 100, 12), "PNG"},
      {"png of no width", png(0, 100), "PNG"},
      {"png wider than a PNG may be", png(0x80000000u, 1), "PNG"},
      {"jpeg without a frame before its scan", jpeg_without_frame, "JPEG"},
      {"jpeg whose segment claims a length of 0", "\xFF\xD8\xFF\xE0\0\0"s + std::string(40, '\0'), "JPEG"},
      {"jpeg whose segments run past the file", "\xFF\xD8"s + jpeg_segment(0xE1, "x").substr(0, 3) + "\x7F", "JPEG"},
      {"jpeg of more segments than a header holds", endless_jpeg + jpeg_bytes(0xC0, 1, 1).substr(2), "JPEG"},
      {"jpeg whose height comes later", jpeg_bytes(0xC0, 100, 0), "JPEG"},
      {"jpeg of fill bytes only", "\xFF\xD8"s + std::string(100, '\xFF'), "JPEG"},
      {"gif cut before its first frame", gif(10, 10, "\x21\xFE\x40" + std::string(20, 'c')), "GIF"},
      {"gif whose comment runs to the end of the file", gif(10, 10, "\x21\xFE" + std::string(70000, '\x01')), "GIF"},
      {"gif cut inside its first image's descriptor", gif(10, 10, gif_image(10, 10).substr(0, 6)), "GIF"},
      {"jpeg of stray bytes only", "\xFF\xD8"s + jpeg_segment(0xE0, "JFIF") + std::string(5000, '\x12'), "JPEG"},
      {"bmp of an unknown header", "BM"s + le32(70) + le32(0) + le32(54) + le32(14) + std::string(40, '\0'), "BMP"},
      {"bmp cut short", bmp_info(10, 10).substr(0, 20), "BMP"},
      {"icon of no images", "\0\0\1\0\0\0"s, "ICO"},
      {"icon cut inside its directory", "\0\0\1\0"s, "ICO"},
      {"icon whose image lies past the file",
       "\0\0\1\0\1\0"s + "\x10\x10\0\0"s + le16(1) + le16(32) + le32(100) + le32(5000), "ICO"},
      {"icon of too many images", "\0\0\1\0"s + le16(300) + std::string(16 * 300, '\x10'), "ICO"},
      {"webp whose frame lacks its start code", riff("VP8 ", "\x10\x02\0\x9D\x01\x2B"s + std::string(8, '\x10')), "WebP"},
      {"webp of an unknown chunk", riff("VP8Z", std::string(20, '\x10')), "WebP"},
      {"avif without a spatial extent", avif(full_box("pixi", "\x03\x08\x08\x08"s)), "AVIF"},
      {"avif whose box runs past its parent",
       box("ftyp", "avif"s + be32(0) + "avif") + full_box("meta", box("iprp", be32(4000) + "ipco")), "AVIF"},
      {"avif of a zero extent", avif(ispe(0, 100)), "AVIF"},
      {"tiff whose directory lies past the file", "II*\0"s + le32(900000), "TIFF"},
      {"tiff whose directory is cut", tiff_ii(10, 3, 10).substr(0, 20), "TIFF"},
      {"tiff without a height", "II*\0"s + le32(8) + le16(1) + le16(256) + le16(3) + le32(1) + le32(10), "TIFF"},
      {"tiff of an unusable width type", tiff_ii(10, 5, 10), "TIFF"},
      {"psd of an unknown version", psd(3, 10, 10), "PSD"},
      {"psd cut short", psd(1, 10, 10).substr(0, 16), "PSD"},
  };
  // The format is still named while the size stays unknown; the message shows any size wrongly
  // reported.
  for (const Case& c : cases) {
    const PictureHeader found = header_of(c.bytes);
    EXPECT_EQ(found.format, c.format) << c.name;
    EXPECT_FALSE(found.measured) << c.name << ": " << found.width << " x " << found.height;
  }
}

// Odd data gets a padding byte, matching the size & 1 webp_frames adds: 17 bytes of ANMF data make
// a 26-byte chunk.
std::string riff_chunk(const std::string& type, const std::string& data) {
  return type + le32(static_cast<std::uint32_t>(data.size())) + data + (data.size() % 2 ? "\0"s : ""s);
}

// Flags 0x12 carry the animation bit 0x02; each 24-bit side stores 9999, read as 10000.
std::string animated_webp(int frames) {
  std::string chunks = riff_chunk("VP8X", "\x12\0\0\0"s + le16(9999) + '\0' + le16(9999) + '\0') +
                       riff_chunk("ANIM", std::string(6, '\0'));
  for (int i = 0; i < frames; ++i) chunks += riff_chunk("ANMF", std::string(17, '\x20'));
  // The RIFF size counts "WEBP" and the chunks.
  return "RIFF"s + le32(static_cast<std::uint32_t>(chunks.size() + 4)) + "WEBP" + chunks;
}

TEST(PictureHeader, AnAnimationCountsEveryFrameAndAProgressivePictureItsCoefficients) {
  std::string twelve_frames;
  // Odd frames carry a local colour table, so the walk must skip it to find the next graphic
  // control extension.
  for (int i = 0; i < 12; ++i) twelve_frames += "\x21\xF9\x04\0\0\0\0\0"s + gif_image(10000, 10000, i % 2 ? '\x80' : '\0');
  struct Case {
    const char* name;
    std::string bytes;
    std::uint64_t frames;
    bool progressive;
    std::uint64_t decoded_pixels;
  } cases[] = {
      {"gif of twelve frames", gif(10000, 10000, twelve_frames + "\x3B"), 12, false, 1'200'000'000},
      {"gif of twelve frames cut after its last", gif(10000, 10000, twelve_frames), 12, false, 1'200'000'000},
      {"gif of frames after a long comment", gif(10, 10, gif_comment(70'000) + gif_image(10, 10) + gif_image(10, 10)), 2,
       false, 200},
      {"animated png", png_with(10000, 10000, png_chunk("acTL", be32(8) + be32(0))), 8, false, 800'000'000},
      {"animated png whose control follows other chunks",
       png_with(100, 100, png_chunk("tEXt", std::string(5000, 't')) + png_chunk("acTL", be32(3) + be32(0))), 3, false,
       30'000},
      {"png whose animation control comes after its image data is still",
       png_with(100, 100, "") + png_chunk("acTL", be32(3) + be32(0)), 1, false, 10'000},
      {"animated webp", animated_webp(5), 5, false, 500'000'000},
      {"webp with the animation flag and no frames", animated_webp(0), 1, false, 100'000'000},
      {"still webp", riff("VP8X", "\x10\0\0\0"s + le16(99) + '\0' + le16(99) + '\0'), 1, false, 10'000},
      {"progressive jpeg", jpeg_bytes(0xC2, 10000, 10000), 1, true, 300'000'000},
      {"arithmetic progressive jpeg", jpeg_bytes(0xCA, 100, 100), 1, true, 30'000},
      {"baseline jpeg", jpeg_bytes(0xC0, 10000, 10000), 1, false, 100'000'000},
  };
  // For example, 12 frames of 10000 × 10000 give 1.2 billion pixels; a progressive 10000 × 10000
  // JPEG weighs 3 × 10^8. Frames without a trailer still count, an acTL after IDAT leaves the PNG
  // still, and an animation flag without ANMF chunks gives 1 frame.
  for (const Case& c : cases) {
    const PictureHeader found = header_of(c.bytes);
    EXPECT_TRUE(found.measured) << c.name;
    EXPECT_EQ(found.frames, c.frames) << c.name;
    EXPECT_EQ(found.progressive, c.progressive) << c.name;
    EXPECT_EQ(found.decoded_pixels(), c.decoded_pixels) << c.name;
  }
}

// 5 × 10^9 squared is 2.5 × 10^19, beyond the 64-bit limit of about 1.8 × 10^19, so the area
// saturates, while 30000² = 9 × 10^8 fits exactly.
TEST(PictureHeader, AnAreaPastWhatANumberHoldsIsTheLargestNumber) {
  const PictureHeader found = header_of(bigtiff(5'000'000'000ull, 5'000'000'000ull));
  ASSERT_TRUE(found.measured);
  EXPECT_EQ(found.area(), ~std::uint64_t{0});
  EXPECT_EQ(header_of(psd(1, 30000, 30000)).area(), 900'000'000u);
}

TEST(PictureHeader, BytesOfNoPictureAreNoPicture) {
  // None matches a signature in full: the PNG signature is cut at 6 bytes, "GIF90a" is no known
  // version, "\xFF\xD8" lacks its third byte, WAVE and heic carry no WebP chunk or AVIF brand, and
  // both "BM" texts have a header size outside 12 to 124.
  for (const std::string& bytes : {""s, "<!DOCTYPE html>"s, std::string(4096, '\0'), "RIFF\0\0\0\0WAVEfmt "s,
                                   box("ftyp", "heic"s + be32(0) + "mif1heic"), "%PDF-1.7"s, "PK\3\4"s, "\x89PNG\r\n"s,
                                   "GIF90a"s, "\xFF\xD8"s, "BMW is a maker of cars."s,
                                   "BM"s + le32(70) + le32(0) + le32(54) + le32(7) + std::string(40, '\0')}) {
    // No format at all, not merely an unmeasured one.
    EXPECT_FALSE(header_of(bytes).is_picture()) << bytes.substr(0, 16);
  }
}

}  // namespace
}  // namespace tovalen::webview

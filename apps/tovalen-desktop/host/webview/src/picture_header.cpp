#include "picture_header.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace tovalen::webview {
namespace {

// How far into a file a header is looked for: a JPEG's segments are walked at most this far
// (kMostJpegSegments of the largest size), a GIF's blocks and an animation's frame chunks; the
// other formats say their size near the start.
constexpr std::uint64_t kHeaderReach = std::uint64_t{64} << 20;
constexpr int kMostJpegSegments = 1024;
constexpr int kMostBoxes = 4096;
constexpr int kMostWebpChunks = 65536;
constexpr std::size_t kMostIconImages = 256;
constexpr std::size_t kMostTiffEntries = 4096;

std::uint32_t byte_at(std::string_view b, std::size_t i) { return static_cast<unsigned char>(b[i]); }
std::uint32_t be16(std::string_view b, std::size_t i) { return byte_at(b, i) << 8 | byte_at(b, i + 1); }
std::uint32_t le16(std::string_view b, std::size_t i) { return byte_at(b, i + 1) << 8 | byte_at(b, i); }
std::uint32_t le24(std::string_view b, std::size_t i) { return le16(b, i) | byte_at(b, i + 2) << 16; }
std::uint32_t be32(std::string_view b, std::size_t i) { return be16(b, i) << 16 | be16(b, i + 2); }
std::uint32_t le32(std::string_view b, std::size_t i) { return le16(b, i + 2) << 16 | le16(b, i); }
std::uint64_t be64(std::string_view b, std::size_t i) { return std::uint64_t{be32(b, i)} << 32 | be32(b, i + 4); }
std::uint64_t le64(std::string_view b, std::size_t i) { return std::uint64_t{le32(b, i + 4)} << 32 | le32(b, i); }

// A signed 32-bit field's size, whichever way the picture runs.
std::uint64_t magnitude(std::uint32_t field) {
  const auto value = static_cast<std::int64_t>(static_cast<std::int32_t>(field));
  return static_cast<std::uint64_t>(value < 0 ? -value : value);
}

PictureHeader measured(std::string_view format, std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0) return PictureHeader{format};
  return PictureHeader{format, true, width, height};
}

PictureHeader unmeasured(std::string_view format) { return PictureHeader{format}; }

// The larger area of two measurements of one picture.
PictureHeader larger(const PictureHeader& a, const PictureHeader& b) {
  if (!a.measured) return b;
  if (!b.measured) return a;
  return a.area() >= b.area() ? a : b;
}

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";

PictureHeader png(std::string_view format, std::string_view head) {
  // The first chunk is IHDR, 13 bytes, width and height first.
  if (head.size() < 24 || be32(head, 8) != 13 || head.substr(12, 4) != "IHDR") return unmeasured(format);
  const std::uint32_t width = be32(head, 16);
  const std::uint32_t height = be32(head, 20);
  if (width > 0x7FFFFFFF || height > 0x7FFFFFFF) return unmeasured(format);
  return measured(format, width, height);
}

bool is_jpeg_frame_marker(std::uint32_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The bytes of a file read a window at a time, for the walks that step through many small
// fields (GIF blocks, stray bytes between JPEG segments).
class Cursor {
 public:
  Cursor(const ReadAt& read_at, std::size_t window) : read_at_(read_at), size_(window) {}

  // The byte at `offset`, or -1 past the end of the file or of the reach.
  int at(std::uint64_t offset) {
    if (offset < start_ || offset - start_ >= window_.size()) {
      if (offset >= kHeaderReach) return -1;
      window_ = read_at_(offset, size_);
      start_ = offset;
      if (window_.empty()) return -1;
    }
    return static_cast<int>(byte_at(window_, static_cast<std::size_t>(offset - start_)));
  }

  // Up to `count` bytes from `offset`.
  std::string bytes(std::uint64_t offset, std::size_t count) {
    if (offset >= start_ && offset - start_ + count <= window_.size()) {
      return window_.substr(static_cast<std::size_t>(offset - start_), count);
    }
    return read_at_(offset, count);
  }

 private:
  const ReadAt& read_at_;
  std::size_t size_;
  std::string window_;
  std::uint64_t start_ = 0;
};

// Markers are walked as the decoder walks them: bytes other than 0xFF before a marker are
// skipped (libjpeg warns of them and reads on), and so are fill bytes; a segment's length
// counts its own two bytes. The first start of frame gives the size.
PictureHeader jpeg(const ReadAt& read_at) {
  constexpr std::string_view kFormat = "JPEG";
  Cursor cursor(read_at, 4096);
  std::uint64_t at = 2;
  for (int segment = 0; segment < kMostJpegSegments && at < kHeaderReach; ++segment) {
    int byte = cursor.at(at);
    while (byte >= 0 && byte != 0xFF) byte = cursor.at(++at);  // stray bytes
    while (byte == 0xFF) byte = cursor.at(++at);                // fill bytes
    if (byte < 0) return unmeasured(kFormat);
    const auto marker = static_cast<std::uint32_t>(byte);
    ++at;
    if (marker == 0x00 || marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (marker == 0xD9 || marker == 0xDA) return unmeasured(kFormat);
    const std::string fields = cursor.bytes(at, 7);
    if (fields.size() < 2) return unmeasured(kFormat);
    const std::uint32_t length = be16(fields, 0);
    if (is_jpeg_frame_marker(marker)) {
      if (length < 8 || fields.size() < 7) return unmeasured(kFormat);
      PictureHeader found = measured(kFormat, be16(fields, 5), be16(fields, 3));
      found.progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
      return found;
    }
    if (length < 2) return unmeasured(kFormat);
    at += length;
  }
  return unmeasured(kFormat);
}

// Every block is walked, as the decoder walks them to find the frames: extensions (comments of
// any length among them) and image descriptors, each followed by its sub-blocks. The first
// frame widens a canvas smaller than itself, as the web view's decoder lets it. A file cut
// after its first frame shows the frames it holds; one cut before, or longer than the reach,
// cannot be told.
PictureHeader gif(const ReadAt& read_at) {
  constexpr std::string_view kFormat = "GIF";
  Cursor cursor(read_at, 64 * 1024);
  const std::string head = cursor.bytes(0, 13);
  if (head.size() < 13) return unmeasured(kFormat);
  std::uint64_t width = le16(head, 6);
  std::uint64_t height = le16(head, 8);
  std::uint64_t frames = 0;
  std::uint64_t at = 13;
  if (byte_at(head, 10) & 0x80) at += std::uint64_t{3} << ((byte_at(head, 10) & 7) + 1);
  // Past a length byte and the sub-blocks it leads, up to the empty one; false when cut.
  const auto skip_sub_blocks = [&cursor, &at] {
    for (int length = cursor.at(at); length != 0; length = cursor.at(at)) {
      if (length < 0) return false;
      at += 1 + static_cast<std::uint64_t>(length);
    }
    ++at;
    return true;
  };
  bool whole = false;
  for (;;) {
    const int block = cursor.at(at);
    if (block == 0x2C) {
      const std::string descriptor = cursor.bytes(at, 10);
      if (descriptor.size() < 10) break;
      if (frames == 0) {
        width = std::max<std::uint64_t>(width, le16(descriptor, 1) + le16(descriptor, 5));
        height = std::max<std::uint64_t>(height, le16(descriptor, 3) + le16(descriptor, 7));
      }
      ++frames;
      at += 10 + 1;  // the descriptor and the code size
      if (byte_at(descriptor, 9) & 0x80) at += std::uint64_t{3} << ((byte_at(descriptor, 9) & 7) + 1);
      if (!skip_sub_blocks()) break;
    } else if (block == 0x21) {
      at += 2;  // the introducer and the extension's label
      if (!skip_sub_blocks()) break;
    } else {
      whole = block >= 0;  // the trailer, or a byte no decoder reads on from
      break;
    }
  }
  if (at >= kHeaderReach) return unmeasured(kFormat);
  if (frames == 0 && !whole) return unmeasured(kFormat);
  PictureHeader found = measured(kFormat, width, height);
  found.frames = std::max<std::uint64_t>(frames, 1);
  return found;
}

// An animated PNG's frames, as its animation control (before the first image data) counts them.
std::uint64_t png_frames(const ReadAt& read_at) {
  std::uint64_t at = 8;
  for (int chunk = 0; chunk < kMostBoxes && at < kHeaderReach; ++chunk) {
    const std::string head = read_at(at, 12);
    if (head.size() < 12) break;
    const std::string_view type = std::string_view(head).substr(4, 4);
    if (type == "IDAT") break;
    if (type == "acTL") return std::max<std::uint64_t>(be32(head, 8), 1);
    at += 12 + std::uint64_t{be32(head, 0)};
  }
  return 1;
}

PictureHeader bmp(std::string_view format, std::string_view head) {
  if (head.size() < 18) return unmeasured(format);
  const std::uint32_t header_size = le32(head, 14);
  if (header_size == 12) {
    if (head.size() < 22) return unmeasured(format);
    return measured(format, le16(head, 18), le16(head, 20));
  }
  if (header_size < 16 || head.size() < 26) return unmeasured(format);
  return measured(format, magnitude(le32(head, 18)), magnitude(le32(head, 22)));
}

PictureHeader icon(const ReadAt& read_at) {
  constexpr std::string_view kFormat = "ICO";
  const std::string directory = read_at(0, 6 + 16 * kMostIconImages);
  if (directory.size() < 6) return unmeasured(kFormat);
  const std::size_t count = le16(directory, 4);
  if (count == 0 || count > kMostIconImages || directory.size() < 6 + 16 * count) return unmeasured(kFormat);
  PictureHeader largest = unmeasured(kFormat);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = 6 + 16 * i;
    const std::uint32_t listed_width = byte_at(directory, entry) == 0 ? 256 : byte_at(directory, entry);
    const std::uint32_t listed_height = byte_at(directory, entry + 1) == 0 ? 256 : byte_at(directory, entry + 1);
    // The image itself, a PNG or a bitmap without its file header, says what is decoded.
    const std::string image = read_at(le32(directory, entry + 12), 26);
    PictureHeader found;
    if (image.starts_with(kPngSignature)) {
      found = png(kFormat, image);
    } else if (image.size() >= 12 && le32(image, 0) >= 12) {
      found = le32(image, 0) == 12 ? measured(kFormat, le16(image, 4), le16(image, 6))
                                   : measured(kFormat, magnitude(le32(image, 4)), magnitude(le32(image, 8)));
    }
    if (!found.measured) return unmeasured(kFormat);
    largest = larger(larger(largest, found), measured(kFormat, listed_width, listed_height));
  }
  return largest;
}

// An animated WebP's frames: its ANMF chunks, each a frame.
std::uint64_t webp_frames(const ReadAt& read_at) {
  std::uint64_t frames = 0;
  std::uint64_t at = 12;
  for (int chunk = 0; chunk < kMostWebpChunks && at < kHeaderReach; ++chunk) {
    const std::string head = read_at(at, 8);
    if (head.size() < 8) break;
    if (std::string_view(head).substr(0, 4) == "ANMF") ++frames;
    const std::uint64_t size = le32(head, 4);
    at += 8 + size + (size & 1);
  }
  return std::max<std::uint64_t>(frames, 1);
}

PictureHeader webp(const ReadAt& read_at, std::string_view head) {
  constexpr std::string_view kFormat = "WebP";
  if (head.size() < 30) return unmeasured(kFormat);
  const std::string_view chunk = head.substr(12, 4);
  if (chunk == "VP8 ") {
    if (head.substr(23, 3) != "\x9D\x01\x2A") return unmeasured(kFormat);
    return measured(kFormat, le16(head, 26) & 0x3FFF, le16(head, 28) & 0x3FFF);
  }
  if (chunk == "VP8L") {
    if (byte_at(head, 20) != 0x2F) return unmeasured(kFormat);
    const std::uint32_t bits = le32(head, 21);
    return measured(kFormat, (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
  }
  if (chunk == "VP8X") {
    PictureHeader found = measured(kFormat, le24(head, 24) + std::uint64_t{1}, le24(head, 27) + std::uint64_t{1});
    if (byte_at(head, 20) & 0x02) found.frames = webp_frames(read_at);  // the animation flag
    return found;
  }
  return unmeasured(kFormat);
}

// One box of an ISO media file (AVIF): its type and where its contents lie.
struct Box {
  std::string type;
  std::uint64_t contents = 0;
  std::uint64_t end = 0;
};

std::optional<Box> box_at(const ReadAt& read_at, std::uint64_t at, std::uint64_t limit) {
  const std::string head = read_at(at, 16);
  if (head.size() < 8) return std::nullopt;
  std::uint64_t size = be32(head, 0);
  std::uint64_t header = 8;
  if (size == 1) {
    if (head.size() < 16) return std::nullopt;
    size = be64(head, 8);
    header = 16;
  } else if (size == 0) {
    size = limit - at;  // to the end of what holds it
  }
  if (size < header || size > limit - at) return std::nullopt;
  return Box{head.substr(4, 4), at + header, at + size};
}

bool has_avif_brand(std::string_view head) {
  const std::uint64_t ftyp_size = std::min<std::uint64_t>(be32(head, 0), head.size());
  for (std::uint64_t at = 8; at + 4 <= ftyp_size; at += 4) {
    if (at == 12) continue;  // the minor version
    const std::string_view brand = head.substr(at, 4);
    if (brand == "avif" || brand == "avis") return true;
  }
  return false;
}

PictureHeader avif(const ReadAt& read_at) {
  constexpr std::string_view kFormat = "AVIF";
  constexpr std::uint64_t kWholeFile = ~std::uint64_t{0} >> 1;
  // meta (a full box) → iprp → ipco → every ispe (a full box: width, height).
  struct Level {
    std::uint64_t at, end;
    std::string_view wanted;
  };
  std::vector<Level> path{{0, kWholeFile, "meta"}};
  PictureHeader largest = unmeasured(kFormat);
  for (int steps = 0; steps < kMostBoxes && !path.empty(); ++steps) {
    Level& level = path.back();
    if (level.at >= level.end) {
      path.pop_back();
      continue;
    }
    const std::optional<Box> box = box_at(read_at, level.at, level.end);
    if (!box) {
      if (level.end == kWholeFile) break;  // the end of the file
      return unmeasured(kFormat);
    }
    level.at = box->end;
    if (box->type != level.wanted) continue;
    if (box->type == "meta") {
      path.push_back({box->contents + 4, box->end, "iprp"});
    } else if (box->type == "iprp") {
      path.push_back({box->contents, box->end, "ipco"});
    } else if (box->type == "ipco") {
      path.push_back({box->contents, box->end, "ispe"});
    } else {
      const std::string spatial = read_at(box->contents, 12);
      if (spatial.size() < 12 || box->end - box->contents < 12) return unmeasured(kFormat);
      const PictureHeader found = measured(kFormat, be32(spatial, 4), be32(spatial, 8));
      if (!found.measured) return unmeasured(kFormat);
      largest = larger(largest, found);
    }
  }
  return largest;
}

PictureHeader tiff(const ReadAt& read_at, std::string_view head) {
  constexpr std::string_view kFormat = "TIFF";
  const bool little = head[0] == 'I';
  const auto u16 = [little](std::string_view b, std::size_t i) { return little ? le16(b, i) : be16(b, i); };
  const auto u32 = [little](std::string_view b, std::size_t i) { return little ? le32(b, i) : be32(b, i); };
  const auto u64 = [little](std::string_view b, std::size_t i) { return little ? le64(b, i) : be64(b, i); };
  const bool big = u16(head, 2) == 43;
  if (big && (head.size() < 16 || u16(head, 4) != 8)) return unmeasured(kFormat);
  const std::uint64_t directory = big ? u64(head, 8) : u32(head, 4);
  const std::size_t count_size = big ? 8 : 2;
  const std::size_t entry_size = big ? 20 : 12;
  const std::string counted = read_at(directory, count_size);
  if (counted.size() < count_size) return unmeasured(kFormat);
  const std::uint64_t count = big ? u64(counted, 0) : u16(counted, 0);
  if (count > kMostTiffEntries) return unmeasured(kFormat);
  const std::string entries = read_at(directory + count_size, count * entry_size);
  if (entries.size() < count * entry_size) return unmeasured(kFormat);
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  for (std::size_t at = 0; at < entries.size(); at += entry_size) {
    const std::uint32_t tag = u16(entries, at);
    if (tag != 256 && tag != 257) continue;
    const std::uint32_t type = u16(entries, at + 2);
    const std::size_t value = at + (big ? 12 : 8);
    std::uint64_t size = 0;
    if (type == 3) {
      size = u16(entries, value);
    } else if (type == 4) {
      size = u32(entries, value);
    } else if (type == 16 && big) {
      size = u64(entries, value);
    } else {
      return unmeasured(kFormat);
    }
    (tag == 256 ? width : height) = size;
  }
  return measured(kFormat, width, height);
}

PictureHeader psd(std::string_view head) {
  constexpr std::string_view kFormat = "PSD";
  if (head.size() < 22 || (be16(head, 4) != 1 && be16(head, 4) != 2)) return unmeasured(kFormat);
  return measured(kFormat, be32(head, 18), be32(head, 14));
}

}  // namespace

PictureHeader read_picture_header(const ReadAt& read_at) {
  const std::string head = read_at(0, 64);
  const std::string_view h = head;
  if (h.starts_with(kPngSignature)) {
    PictureHeader found = png("PNG", h);
    if (found.measured) found.frames = png_frames(read_at);
    return found;
  }
  if (h.starts_with("\xFF\xD8\xFF")) return jpeg(read_at);
  if (h.starts_with("GIF87a") || h.starts_with("GIF89a")) return gif(read_at);
  // "BM" begins many a text too; only a header size a bitmap decoder reads makes it a picture.
  if (h.starts_with("BM") && h.size() >= 18 && le32(h, 14) >= 12 && le32(h, 14) <= 124) return bmp("BMP", h);
  if (h.starts_with(std::string_view("\0\0\1\0", 4)) || h.starts_with(std::string_view("\0\0\2\0", 4))) {
    return icon(read_at);
  }
  if (h.size() >= 14 && h.starts_with("RIFF") && h.substr(8, 6) == "WEBPVP") return webp(read_at, h);
  if (h.size() >= 12 && h.substr(4, 4) == "ftyp" && has_avif_brand(h)) return avif(read_at);
  if (h.size() >= 8 && (h.starts_with(std::string_view("II*\0", 4)) || h.starts_with(std::string_view("MM\0*", 4)) ||
                        h.starts_with(std::string_view("II+\0", 4)) || h.starts_with(std::string_view("MM\0+", 4)))) {
    return tiff(read_at, h);
  }
  if (h.starts_with("8BPS")) return psd(h);
  return {};
}

}  // namespace tovalen::webview

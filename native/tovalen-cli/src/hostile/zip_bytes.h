// Test support: ZIP archives written byte by byte, so that a test can make every field say
// what it wants — sizes, counts and offsets that lie, names no writer would accept, records
// that share data — and raw deflate streams of any length made without holding the
// uncompressed bytes.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tovalen::testing {

// Raw deflate (no zlib header) fed in pieces; the uncompressed bytes are never kept.
class Deflater {
 public:
  explicit Deflater(int level = Z_BEST_COMPRESSION) {
    if (deflateInit2(&stream_, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
      throw std::runtime_error("deflateInit2 failed");
    }
  }
  ~Deflater() { deflateEnd(&stream_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  void feed(std::string_view bytes) {
    crc_ = crc32_z(crc_, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
    size_ += bytes.size();
    run(bytes, Z_NO_FLUSH);
  }

  // `count` copies of `piece`, fed a megabyte or so at a time.
  void feed_repeated(std::string_view piece, std::uint64_t count) {
    const std::uint64_t per_chunk = std::max<std::uint64_t>(1, (1u << 20) / std::max<std::size_t>(piece.size(), 1));
    std::string chunk;
    for (std::uint64_t i = 0; i < per_chunk; ++i) chunk += piece;
    while (count > 0) {
      const std::uint64_t n = std::min(count, per_chunk);
      feed(std::string_view(chunk).substr(0, n * piece.size()));
      count -= n;
    }
  }

  // Ends the stream: the compressed bytes, with crc() and size() of what was fed.
  std::string finish() {
    run({}, Z_FINISH);
    return std::move(out_);
  }
  std::uint32_t crc() const { return static_cast<std::uint32_t>(crc_); }
  std::uint64_t size() const { return size_; }

 private:
  void run(std::string_view in, int flush) {
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    stream_.avail_in = static_cast<uInt>(in.size());
    char buffer[64 * 1024];
    for (;;) {
      stream_.next_out = reinterpret_cast<Bytef*>(buffer);
      stream_.avail_out = sizeof buffer;
      const int rc = deflate(&stream_, flush);
      if (rc == Z_STREAM_ERROR) throw std::runtime_error("deflate failed");
      out_.append(buffer, sizeof buffer - stream_.avail_out);
      if (flush == Z_FINISH ? rc == Z_STREAM_END : (stream_.avail_in == 0 && stream_.avail_out != 0)) break;
    }
  }

  z_stream stream_{};
  uLong crc_ = crc32_z(0, nullptr, 0);
  std::uint64_t size_ = 0;
  std::string out_;
};

inline std::uint32_t crc_of(std::string_view bytes) {
  return static_cast<std::uint32_t>(
      crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

inline std::string deflate_raw(std::string_view bytes) {
  Deflater d;
  d.feed(bytes);
  return d.finish();
}

constexpr std::uint32_t kUnixFile = 0100644;
constexpr std::uint32_t kUnixFolder = 040755;
constexpr std::uint32_t kUnixLink = 0120777;

// One record as both headers tell it. The central directory repeats the local header unless a
// `central_*` field says otherwise.
struct ZipRecord {
  std::string name;          // raw bytes, NUL and anything else allowed
  std::string payload;       // the bytes after the local header, as stored (deflated or not)
  std::uint16_t method = 0;  // 0 stored, 8 deflate
  std::uint32_t crc = 0;
  std::uint64_t size = 0;  // uncompressed size in both headers (32-bit fields)
  std::uint32_t unix_mode = kUnixFile;
  std::uint16_t flags = 0x0800;  // names are UTF-8

  std::optional<std::uint32_t> central_size;        // the directory lies about the size
  std::optional<std::uint32_t> central_compressed;  // ... about the compressed size
  // With `central_offset`, the directory points there instead of at this record's own local
  // header; without `write_local` the record has no local header at all. Together they make
  // two entries share one header, or an entry whose header lies inside another's data.
  std::optional<std::uint64_t> central_offset;
  bool write_local = true;
};

inline ZipRecord stored_record(std::string name, std::string data, std::uint32_t unix_mode = kUnixFile) {
  ZipRecord r;
  r.name = std::move(name);
  r.crc = crc_of(data);
  r.size = data.size();
  r.payload = std::move(data);
  r.unix_mode = unix_mode;
  return r;
}

inline ZipRecord deflated_record(std::string name, std::string_view data) {
  ZipRecord r;
  r.name = std::move(name);
  r.method = 8;
  r.crc = crc_of(data);
  r.size = data.size();
  r.payload = deflate_raw(data);
  return r;
}

// A record from a finished deflater (for content too large to hold).
inline ZipRecord streamed_record(std::string name, Deflater& deflater) {
  ZipRecord r;
  r.name = std::move(name);
  r.method = 8;
  r.payload = deflater.finish();
  r.crc = deflater.crc();
  r.size = deflater.size();
  return r;
}

struct ZipLayout {
  std::optional<std::uint64_t> declared_count;  // the end records lie about the entry count
  bool zip64_end = false;                       // write the ZIP64 end records (forced past 65,535 entries)
};

namespace zip_detail {
inline void put16(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
inline void put32(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
inline void put64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
constexpr std::uint16_t kDosTime = 0;
constexpr std::uint16_t kDosDate = 0x0021;  // 1980-01-01
}  // namespace zip_detail

// Local headers and data in record order, then the central directory in the same order, then
// the end records.
inline std::string build_zip(const std::vector<ZipRecord>& records, const ZipLayout& layout = {}) {
  using namespace zip_detail;
  std::string out;
  std::vector<std::uint64_t> offsets;
  for (const ZipRecord& r : records) {
    offsets.push_back(r.central_offset.value_or(out.size()));
    if (!r.write_local) continue;
    put32(out, 0x04034B50);
    put16(out, 20);
    put16(out, r.flags);
    put16(out, r.method);
    put16(out, kDosTime);
    put16(out, kDosDate);
    put32(out, r.crc);
    put32(out, r.payload.size());
    put32(out, r.size);
    put16(out, r.name.size());
    put16(out, 0);
    out += r.name;
    out += r.payload;
  }
  const std::uint64_t directory_at = out.size();
  for (std::size_t i = 0; i < records.size(); ++i) {
    const ZipRecord& r = records[i];
    put32(out, 0x02014B50);
    put16(out, 0x031E);  // made by Unix
    put16(out, 20);
    put16(out, r.flags);
    put16(out, r.method);
    put16(out, kDosTime);
    put16(out, kDosDate);
    put32(out, r.crc);
    put32(out, r.central_compressed.value_or(static_cast<std::uint32_t>(r.payload.size())));
    put32(out, r.central_size.value_or(static_cast<std::uint32_t>(r.size)));
    put16(out, r.name.size());
    put16(out, 0);  // extra
    put16(out, 0);  // comment
    put16(out, 0);  // disk
    put16(out, 0);  // internal attributes
    put32(out, std::uint64_t{r.unix_mode} << 16);
    put32(out, offsets[i]);
    out += r.name;
  }
  const std::uint64_t directory_size = out.size() - directory_at;
  const std::uint64_t count = layout.declared_count.value_or(records.size());

  const bool zip64 = layout.zip64_end || count > 0xFFFF;
  if (zip64) {
    const std::uint64_t end64_at = out.size();
    put32(out, 0x06064B50);
    put64(out, 44);
    put16(out, 0x031E);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    put64(out, count);
    put64(out, count);
    put64(out, directory_size);
    put64(out, directory_at);
    put32(out, 0x07064B50);  // locator
    put32(out, 0);
    put64(out, end64_at);
    put32(out, 1);
  }
  put32(out, 0x06054B50);
  put16(out, 0);
  put16(out, 0);
  put16(out, zip64 ? 0xFFFF : count);
  put16(out, zip64 ? 0xFFFF : count);
  put32(out, directory_size);
  put32(out, directory_at);
  put16(out, 0);
  return out;
}

}  // namespace tovalen::testing

/*
 * Writes a ZIP archive to a file descriptor one record at a time. For each add_file or
 * add_directory, start_record checks the name and the archive limits. Then write_record emits the
 * local header and the data, and appends the matching central-directory entry to a buffer in
 * memory. All output passes through emit, which gathers small pieces into pending_. finish must
 * come last: it writes the buffered central directory and the end record, then flushes.
 */
#include "package/zip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>

#include "inspect/input_path.h"
#include "platform/files.h"

namespace tovalen {
namespace {

// 0xFFFFFFFF and 0xFFFF are the markers that send a reader to a ZIP64 record, so the largest
// value a plain field can hold is one below them.
constexpr std::uint64_t kMaxField32 = 0xFFFFFFFEu;
// Because start_record refuses a record once records_ reaches 0xFFFE, at most 65,534 records are
// written.
constexpr std::uint64_t kMaxRecords = 0xFFFEu;

constexpr std::uint16_t kVersionNeeded = 20;            // deflate and folders: ZIP 2.0
constexpr std::uint16_t kVersionMadeBy = (3 << 8) | 20;  // host system 3 = Unix
constexpr std::uint16_t kFlagUtf8Name = 0x0800;
constexpr std::uint16_t kDosTime = 0;
constexpr std::uint16_t kDosDate = 0x0021;  // 1980-01-01
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint32_t kFileMode = 0100644;
constexpr std::uint32_t kDirMode = 040755;
constexpr std::size_t kZlibChunk = std::size_t{1} << 30;  // z_stream counts are 32-bit
constexpr std::size_t kFlushSize = std::size_t{1} << 20;

// Fields are written little-endian: put32(0x04034B50) gives the bytes 50 4B 03 04.
void put16(std::string& out, std::uint64_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void put32(std::string& out, std::uint64_t v) {
  put16(out, v & 0xFFFF);
  put16(out, (v >> 16) & 0xFFFF);
}

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

CoreError zip_write_error(std::string message) { return internal_error("zip_write", std::move(message)); }

CoreError too_large_error() { return map_io_error(platform::IoError{EFBIG}); }

std::uint32_t crc_of(std::string_view data) {
  return static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
}

}  // namespace

struct ZipWriter::Deflater {
  z_stream zs{};
  bool live = false;
  ~Deflater() {
    if (live) deflateEnd(&zs);
  }

  // Raw deflate (no zlib header) at the default level. The output grows as it is produced,
  // and is refused as soon as its size could not be recorded.
  Result<std::string> run(std::string_view data) {
    // The stream is set up on the first record only and reset for each later one, so one zlib
    // state serves the whole archive; the negative window bits select the raw form.
    if (!live) {
      if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return zip_write_error(std::string("压缩器无法启动：") + (zs.msg ? zs.msg : "deflateInit2"));
      }
      live = true;
    } else if (deflateReset(&zs) != Z_OK) {
      return zip_write_error("压缩器无法重置");
    }
    // The first size is a quarter of the input, kept between 64 bytes and 1 MiB: 10,000 bytes
    // start at 2,500, 100 bytes at 64, and 100 MiB at 1 MiB.
    std::string out(std::clamp<std::size_t>(data.size() / 4, 64, std::size_t{1} << 20), '\0');
    std::size_t fed = 0;
    std::size_t used = 0;
    for (;;) {
      if (zs.avail_in == 0 && fed < data.size()) {
        const std::size_t chunk = std::min(data.size() - fed, kZlibChunk);
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + fed));
        zs.avail_in = static_cast<uInt>(chunk);
        fed += chunk;
      }
      // A full buffer doubles. Once it already holds more than kMaxField32 bytes, the compressed
      // size could not fit its 32-bit field, so the record is refused instead.
      if (used == out.size()) {
        if (used > kMaxField32) return too_large_error();
        out.resize(out.size() * 2);
      }
      const std::size_t room = std::min(out.size() - used, kZlibChunk);
      zs.next_out = reinterpret_cast<Bytef*>(out.data() + used);
      zs.avail_out = static_cast<uInt>(room);
      const int rc = deflate(&zs, fed == data.size() ? Z_FINISH : Z_NO_FLUSH);
      used += room - zs.avail_out;
      if (rc == Z_STREAM_END) break;
      // Z_BUF_ERROR only means no progress was possible with the current buffers; the next pass
      // feeds more input or grows the output.
      if (rc != Z_OK && rc != Z_BUF_ERROR) {
        return zip_write_error(std::string("压缩失败：") + (zs.msg ? zs.msg : "deflate"));
      }
    }
    out.resize(used);
    return out;
  }
};

ZipWriter::ZipWriter(int fd) : fd_(fd), deflater_(std::make_unique<Deflater>()) {}

ZipWriter::~ZipWriter() = default;

Status ZipWriter::emit(std::string_view bytes) {
  // Bytes stay in order: pending_ is flushed before any further piece is taken. A piece that fits
  // after the flush is buffered; a larger one is written directly.
  if (pending_.size() + bytes.size() <= kFlushSize) {
    pending_.append(bytes);
    return ok_status();
  }
  TOVALEN_TRY(flush());
  if (bytes.size() <= kFlushSize) {
    pending_.append(bytes);
    return ok_status();
  }
  if (auto err = platform::write_all(fd_, bytes)) return map_io_error(*err);
  return ok_status();
}

Status ZipWriter::flush() {
  if (pending_.empty()) return ok_status();
  auto err = platform::write_all(fd_, pending_);
  pending_.clear();
  if (err) return map_io_error(*err);
  return ok_status();
}

Status ZipWriter::start_record(std::string_view name) {
  // The name length must fit the 16-bit field in both headers.
  if (name.size() > 0xFFFF) {
    return zip_write_error("条目名超过 65535 字节，无法写入压缩包");
  }
  if (!names_.insert(std::string(name)).second) {
    return zip_write_error("压缩包中已有同名条目：" + std::string(name));
  }
  if (offset_ > kMaxField32 || records_ >= kMaxRecords) {
    return zip_write_error("压缩包超出不带 ZIP64 扩展的上限，无法写入条目：" + std::string(name));
  }
  return ok_status();
}

Status ZipWriter::write_record(const Record& r, std::string_view stored) {
  const std::uint16_t flags = is_ascii(r.name) ? 0 : kFlagUtf8Name;
  std::string local;
  put32(local, 0x04034B50);
  put16(local, kVersionNeeded);
  put16(local, flags);
  put16(local, r.method);
  put16(local, kDosTime);
  put16(local, kDosDate);
  put32(local, r.crc);
  put32(local, r.compressed_size);
  put32(local, r.size);
  put16(local, r.name.size());
  put16(local, 0);  // extra field length
  local.append(r.name);

  // The central entry is built before offset_ advances below, so it records where this record's
  // local header starts.
  std::string& cd = central_directory_;
  put32(cd, 0x02014B50);
  put16(cd, kVersionMadeBy);
  put16(cd, kVersionNeeded);
  put16(cd, flags);
  put16(cd, r.method);
  put16(cd, kDosTime);
  put16(cd, kDosDate);
  put32(cd, r.crc);
  put32(cd, r.compressed_size);
  put32(cd, r.size);
  put16(cd, r.name.size());
  put16(cd, 0);  // extra field length
  put16(cd, 0);  // comment length
  put16(cd, 0);  // disk number
  put16(cd, 0);  // internal attributes
  // Unix permissions go in the high 16 bits of the external attributes: 0100644 becomes
  // 0x81A40000.
  put32(cd, std::uint64_t{r.unix_mode} << 16);
  put32(cd, offset_);
  cd.append(r.name);

  TOVALEN_TRY(emit(local));
  TOVALEN_TRY(emit(stored));
  offset_ += local.size() + stored.size();
  ++records_;
  return ok_status();
}

Status ZipWriter::add_file(std::string_view name, std::string_view data) {
  TOVALEN_TRY(start_record(name));
  // The uncompressed size is checked before deflating, so an oversized input fails without being
  // compressed. The compressed size is checked again afterwards, since deflate can expand data.
  if (data.size() > kMaxField32) return too_large_error();
  Result<std::string> packed = deflater_->run(data);
  if (!packed) return std::move(packed).error();
  if (packed->size() > kMaxField32) return too_large_error();
  return write_record({name, kDeflated, crc_of(data), packed->size(), data.size(), kFileMode}, *packed);
}

Status ZipWriter::add_directory(std::string_view name) {
  std::string full(name);
  // An empty name becomes "/". A trailing backslash is kept as it is, with no slash added after
  // it.
  if (full.empty() || (full.back() != '/' && full.back() != '\\')) full.push_back('/');
  TOVALEN_TRY(start_record(full));
  return write_record({full, kStored, 0, 0, 0, kDirMode}, {});
}

Status ZipWriter::finish() {
  // At this point offset_ is where the central directory starts; the end record stores that offset
  // and the directory size in 32 bits.
  if (offset_ > kMaxField32 || central_directory_.size() > kMaxField32) {
    return zip_write_error("压缩包超出不带 ZIP64 扩展的上限，无法完成中央目录");
  }
  std::string end;
  put32(end, 0x06054B50);
  put16(end, 0);  // this disk
  put16(end, 0);  // disk of the central directory
  put16(end, records_);
  put16(end, records_);
  put32(end, central_directory_.size());
  put32(end, offset_);
  put16(end, 0);  // comment length
  TOVALEN_TRY(emit(central_directory_));
  TOVALEN_TRY(emit(end));
  // Until this flush, up to 1 MiB of the archive may still sit in pending_.
  return flush();
}

}  // namespace tovalen

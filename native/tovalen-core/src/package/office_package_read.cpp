// Reading packages through libzip, from bytes held in memory.
#include <zip.h>

#include <algorithm>
#include <memory>

#include "inspect/input_path.h"
#include "package/office_package.h"
#include "package/zip_common.h"
#include "platform/files.h"

namespace tovalen {
namespace {

constexpr std::size_t kFirstReadChunk = 64 * 1024;

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct FileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;
using EntryFile = std::unique_ptr<zip_file_t, FileCloser>;

CoreError bad_archive_from_code(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  CoreError result = bad_archive_error(zip_error_strerror(&error));
  zip_error_fini(&error);
  return result;
}

Result<Archive> open_archive(std::string_view zip_bytes) {
  // libzip takes an empty buffer for an empty archive; an empty file is not a ZIP archive.
  if (zip_bytes.empty()) return bad_archive_from_code(ZIP_ER_NOZIP);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(zip_bytes.data(), zip_bytes.size(), 0, &error);
  if (source == nullptr) {
    CoreError result = bad_archive_error(zip_error_strerror(&error));
    zip_error_fini(&error);
    return result;
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (archive == nullptr) {
    zip_source_free(source);  // still ours when the open fails
    CoreError result = bad_archive_error(zip_error_strerror(&error));
    zip_error_fini(&error);
    return result;
  }
  zip_error_fini(&error);
  return Archive(archive);
}

// Deflate cannot expand its input more than 1032 to 1.
constexpr zip_uint64_t kMaxDeflateRatio = 1032;
constexpr zip_uint64_t kMaxFirstReservation = zip_uint64_t{256} << 20;

// The first buffer for an entry's content: its declared size (plus one byte, so that an honest
// entry ends without growing the buffer), but never more than the bytes the archive really
// holds could inflate to, nor 256 MiB, so that a lying central directory cannot make us
// allocate gigabytes up front. Content beyond it (a larger part, another method, a wrong size)
// grows the buffer as it comes.
std::size_t first_reservation(const zip_stat_t& stat, std::size_t archive_size) {
  const zip_uint64_t declared = (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : 0;
  zip_uint64_t packed = archive_size;
  if ((stat.valid & ZIP_STAT_COMP_SIZE) != 0) packed = std::min<zip_uint64_t>(stat.comp_size, packed);
  const zip_uint64_t bound = std::min(packed * kMaxDeflateRatio + kFirstReadChunk, kMaxFirstReservation);
  return static_cast<std::size_t>(std::min(declared, bound)) + 1;
}

// The whole decompressed content; libzip checks the CRC when the entry ends.
Result<std::string> read_entry_data(zip_file_t* file, std::size_t first_size) {
  std::string data(first_size, '\0');
  std::size_t used = 0;
  for (;;) {
    if (used == data.size()) data.resize(data.size() * 2);
    const zip_int64_t n = zip_fread(file, data.data() + used, data.size() - used);
    if (n < 0) return internal_error("io_error", zip_error_strerror(zip_file_get_error(file)));
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  data.resize(used);
  if (data.capacity() - used > kFirstReadChunk) data.shrink_to_fit();
  return data;
}

bool names_directory(std::string_view name) {
  return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

}  // namespace

Result<Package> read_package_bytes(std::string_view zip_bytes) {
  Result<Archive> opened = open_archive(zip_bytes);
  if (!opened) return std::move(opened).error();
  zip_t* archive = opened->get();

  const zip_int64_t count = zip_get_num_entries(archive, 0);
  Package package;
  package.reserve(static_cast<std::size_t>(std::max<zip_int64_t>(count, 0)));
  for (zip_int64_t index = 0; index < count; ++index) {
    const auto i = static_cast<zip_uint64_t>(index);
    // An encrypted entry, or one whose method libzip cannot decompress, fails to open.
    EntryFile file(zip_fopen_index(archive, i, 0));
    if (!file) return bad_archive_error(zip_strerror(archive));

    // Strict names: UTF-8 when the entry's language-encoding flag is set, else code page 437.
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, i, ZIP_FL_ENC_STRICT, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0) {
      return bad_archive_error(zip_strerror(archive));
    }
    PackageEntry entry{stat.name, {}, names_directory(stat.name)};
    if (!entry.is_dir) {
      Result<std::string> data = read_entry_data(file.get(), first_reservation(stat, zip_bytes.size()));
      if (!data) return std::move(data).error();
      entry.data = std::move(data).value();
    }
    package.push_back(std::move(entry));
  }
  return package;
}

Result<Package> read_package_entries(const std::string& path) {
  std::string bytes;
  if (auto err = platform::read_whole_file(path, bytes)) return map_io_error(*err);
  return read_package_bytes(bytes);
}

}  // namespace tovalen

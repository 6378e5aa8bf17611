// Reading packages through libzip, from bytes held in memory.
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "inspect/input_path.h"
#include "package/office_package.h"
#include "package/zip_common.h"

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

// The decompressed bytes the entries of one package may take together.
struct InflateBudget {
  std::uint64_t limit = 0;
  std::uint64_t used = 0;
};

CoreError package_too_large_error(std::string_view entry, std::uint64_t limit) {
  std::string message = "压缩包解压后超过 " + std::to_string(limit) + " 字节（读到条目 " + std::string(entry) +
                        " 时），疑似压缩炸弹，已停止读取。";
  return with_details(input_error("package_too_large", std::move(message)),
                      json{{"entry", entry}, {"limitBytes", limit}});
}

// The first buffer for an entry's content: its declared size (plus one byte, so that an honest
// entry ends without growing, copying or shrinking the buffer), but never more than the bytes
// the archive really holds could inflate to. read_entry_data caps it by what the budget has
// left, so a lying central directory costs no more than content the budget admits. Content
// beyond it (a larger part, another method, a wrong size) grows the buffer as it comes.
std::size_t first_reservation(const zip_stat_t& stat, std::size_t archive_size) {
  const zip_uint64_t declared = (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : 0;
  zip_uint64_t packed = archive_size;
  if ((stat.valid & ZIP_STAT_COMP_SIZE) != 0) packed = std::min<zip_uint64_t>(stat.comp_size, packed);
  const zip_uint64_t bound = packed * kMaxDeflateRatio + kFirstReadChunk;
  return static_cast<std::size_t>(std::min<zip_uint64_t>(std::min(declared, bound), SIZE_MAX - 1)) + 1;
}

// The whole decompressed content; libzip checks the CRC when the entry ends. The buffer never
// grows past what the budget has left plus one byte, the byte that tells an entry over the
// budget from one that fills it exactly: package_too_large {"entry", "limitBytes"}.
Result<std::string> read_entry_data(zip_file_t* file, std::string_view name, std::size_t first_size,
                                    InflateBudget& budget) {
  const std::uint64_t left = budget.limit - budget.used;
  const std::size_t cap = static_cast<std::size_t>(std::min<std::uint64_t>(left, SIZE_MAX - 1)) + 1;
  std::string data(std::min(first_size, cap), '\0');
  std::size_t used = 0;
  for (;;) {
    if (used == data.size()) {
      if (used > left) return package_too_large_error(name, budget.limit);
      data.resize(std::min(data.size() * 2, cap));
    }
    const zip_int64_t n = zip_fread(file, data.data() + used, data.size() - used);
    if (n < 0) return internal_error("io_error", zip_error_strerror(zip_file_get_error(file)));
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  budget.used += used;
  data.resize(used);
  if (data.capacity() - used > kFirstReadChunk) data.shrink_to_fit();
  return data;
}

bool names_directory(std::string_view name) {
  return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

}  // namespace

std::uint64_t package_inflation_limit(std::uint64_t package_bytes) {
  if (package_bytes >= kMaxInflatedBytes / kMaxInflationRatio) return kMaxInflatedBytes;
  return std::min(package_bytes * kMaxInflationRatio + kInflationAllowance, kMaxInflatedBytes);
}

Result<Package> read_package_bytes(std::string_view zip_bytes) {
  Result<Archive> opened = open_archive(zip_bytes);
  if (!opened) return std::move(opened).error();
  zip_t* archive = opened->get();

  const zip_int64_t count = zip_get_num_entries(archive, 0);
  InflateBudget budget{package_inflation_limit(zip_bytes.size()), 0};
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
      Result<std::string> data =
          read_entry_data(file.get(), entry.name, first_reservation(stat, zip_bytes.size()), budget);
      if (!data) return std::move(data).error();
      entry.data = std::move(data).value();
    }
    package.push_back(std::move(entry));
  }
  return package;
}

Result<Package> read_package_entries(const std::string& path) {
  std::string bytes;
  TOVALEN_TRY(read_input_file(path, bytes));
  return read_package_bytes(bytes);
}

}  // namespace tovalen

#include "archive/zip_archive.h"

#include <zip.h>

#include <algorithm>
#include <utility>
#include <cstdio>
#include <functional>
#include <optional>
#include <tuple>
#include <vector>

#include "archive/entry_path.h"
#include "inspect/input_path.h"
#include "platform/files.h"
#include "package/zip_common.h"

namespace tovalen {

struct ZipArchive::Handle {
  zip_t* archive = nullptr;
  ~Handle() {
    if (archive != nullptr) zip_discard(archive);
  }
};

struct ZipEntryReader::Handle {
  zip_file_t* file = nullptr;
  ~Handle() {
    if (file != nullptr) zip_fclose(file);
  }
};

namespace {

// Owns a zip_error_t for the length of one call.
struct ZipError {
  zip_error_t error;
  ZipError() { zip_error_init(&error); }
  ~ZipError() { zip_error_fini(&error); }
  ZipError(const ZipError&) = delete;
  ZipError& operator=(const ZipError&) = delete;
  const char* text() { return zip_error_strerror(&error); }
};

CoreError bad_archive_from_code(int code) {
  ZipError error;
  zip_error_set(&error.error, code, 0);
  return bad_archive_error(error.text());
}

// Opening or reading the file itself failed: a file-system error, not a damaged archive.
bool is_file_failure(zip_error_t* error) {
  const int code = zip_error_code_zip(error);
  return (code == ZIP_ER_OPEN || code == ZIP_ER_READ) && zip_error_system_type(error) == ZIP_ET_SYS &&
         zip_error_code_system(error) != 0;
}

CoreError open_failure(zip_error_t* error) {
  if (is_file_failure(error)) return map_io_error(platform::IoError{zip_error_code_system(error)});
  return bad_archive_error(zip_error_strerror(error));
}

Result<zip_t*> open_source(zip_source_t* source, ZipError& error) {
  // libzip takes an empty input for an empty archive; an empty file is not a ZIP archive.
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_source_stat(source, &stat) != 0) {
    CoreError failure = open_failure(zip_source_error(source));
    zip_source_free(source);
    return failure;
  }
  if ((stat.valid & ZIP_STAT_SIZE) != 0 && stat.size == 0) {
    zip_source_free(source);
    return bad_archive_from_code(ZIP_ER_NOZIP);
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error.error);
  if (archive == nullptr) {
    zip_source_free(source);  // still ours when the open fails
    return open_failure(&error.error);
  }
  return archive;
}

// Files that an extraction would write to one path although their names differ as stored
// (d/e and d\e, c and ./c): as much one name stored twice as an exact repeat, for whatever
// writes them out, one silently takes the place of the other. Each file's path key is hashed
// and the hashes sorted, so that only names whose hashes meet are compared and no second index
// of every name is kept. Folders may meet: they are one folder. The error names the later
// entry of the first such pair in archive order.
Status refuse_files_on_one_path(const ZipArchive& archive) {
  struct Keyed {
    std::size_t hash = 0;
    std::uint64_t index = 0;
  };
  std::vector<Keyed> files;
  const std::uint64_t count = archive.entry_count();
  for (std::uint64_t index = 0; index < count; ++index) {
    auto info = archive.entry(index);
    if (!info) return std::move(info).error();
    if (names_directory(info->name)) continue;
    files.push_back({std::hash<std::string>{}(entry_path_key(info->name)), index});
  }
  std::sort(files.begin(), files.end(),
            [](const Keyed& a, const Keyed& b) { return std::tie(a.hash, a.index) < std::tie(b.hash, b.index); });

  std::optional<std::uint64_t> repeat;  // the smallest index of a file on a path taken before it
  // The keys of one run of equal hashes, sorted with their indexes: equal keys lie side by side
  // whatever names an archive made to collide, and the second of each is the first repeat.
  std::vector<std::pair<std::string, std::uint64_t>> run;
  for (std::size_t begin = 0; begin < files.size();) {
    std::size_t end = begin + 1;
    while (end < files.size() && files[end].hash == files[begin].hash) ++end;
    if (end - begin > 1) {
      run.clear();
      for (std::size_t j = begin; j < end; ++j) {
        auto info = archive.entry(files[j].index);
        if (!info) return std::move(info).error();
        run.emplace_back(entry_path_key(info->name), files[j].index);
      }
      std::sort(run.begin(), run.end());
      for (std::size_t k = 1; k < run.size(); ++k) {
        if (run[k].first == run[k - 1].first && (!repeat || run[k].second < *repeat)) repeat = run[k].second;
      }
    }
    begin = end;
  }
  if (!repeat) return ok_status();
  auto entry = archive.entry(*repeat);
  if (!entry) return std::move(entry).error();
  return repeated_entry_error(entry->name);
}

}  // namespace

ZipEntryReader::ZipEntryReader(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
ZipEntryReader::~ZipEntryReader() = default;
ZipEntryReader::ZipEntryReader(ZipEntryReader&&) noexcept = default;
ZipEntryReader& ZipEntryReader::operator=(ZipEntryReader&&) noexcept = default;

Result<std::size_t> ZipEntryReader::read(char* buffer, std::size_t size) {
  const zip_int64_t n = zip_fread(handle_->file, buffer, size);
  if (n < 0) return internal_error("io_error", zip_error_strerror(zip_file_get_error(handle_->file)));
  return static_cast<std::size_t>(n);
}

ZipArchive::ZipArchive(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
ZipArchive::~ZipArchive() = default;
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;

Result<ZipArchive> ZipArchive::open_file(const std::string& path) {
  // Opened here rather than by libzip, so that a FIFO or a device is refused instead of read.
  std::FILE* file = nullptr;
  if (auto err = platform::open_regular_file_stream(path, file)) return map_read_error(*err, path);
  ZipError error;
  zip_source_t* source = zip_source_filep_create(file, 0, -1, &error.error);
  if (source == nullptr) {
    std::fclose(file);  // still ours when no source took it
    return open_failure(&error.error);
  }
  Result<zip_t*> archive = open_source(source, error);
  if (!archive) return std::move(archive).error();
  return adopt(*archive);
}

Result<ZipArchive> ZipArchive::open_bytes(std::string_view bytes) {
  ZipError error;
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error.error);
  if (source == nullptr) return bad_archive_error(error.text());
  Result<zip_t*> archive = open_source(source, error);
  if (!archive) return std::move(archive).error();
  return adopt(*archive);
}

Result<ZipArchive> ZipArchive::adopt(zip* archive) {
  auto handle = std::make_unique<Handle>();
  handle->archive = archive;
  ZipArchive opened(std::move(handle));
  // libzip indexes the names when it opens an archive and keeps the first of two equal ones,
  // so a name that does not lead back to its own entry is stored twice. Checked here, with the
  // index libzip has anyway, instead of a second index of every name. A folder stored twice
  // is one folder, as d/ beside d\ is.
  zip_t* zip = opened.handle_->archive;
  const std::uint64_t count = opened.entry_count();
  for (std::uint64_t index = 0; index < count; ++index) {
    const char* name = zip_get_name(zip, index, 0);
    if (name == nullptr) return bad_archive_error(zip_strerror(zip));
    if (names_directory(name)) continue;
    if (zip_name_locate(zip, name, 0) != static_cast<zip_int64_t>(index)) {
      auto entry = opened.entry(index);
      if (!entry) return std::move(entry).error();
      return repeated_entry_error(entry->name);
    }
  }
  TOVALEN_TRY(refuse_files_on_one_path(opened));
  return opened;
}

std::uint64_t ZipArchive::entry_count() const {
  const zip_int64_t count = zip_get_num_entries(handle_->archive, 0);
  return count < 0 ? 0 : static_cast<std::uint64_t>(count);
}

Result<ZipEntryInfo> ZipArchive::entry(std::uint64_t index) const {
  zip_t* archive = handle_->archive;
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &stat) != 0) return bad_archive_error(zip_strerror(archive));
  const char* raw = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
  if (raw == nullptr) return bad_archive_error(zip_strerror(archive));
  const std::string raw_name(raw);
  // Strict reading converts a name from code page 437 unless the entry carries the UTF-8
  // flag, so an unchanged name is flagged (or plain ASCII, which both readings share).
  const char* strict = zip_get_name(archive, index, ZIP_FL_ENC_STRICT);
  if (strict == nullptr) return bad_archive_error(zip_strerror(archive));

  ZipEntryInfo info;
  info.name = decode_zip_entry_name(raw_name, raw_name == strict);
  info.bytes = (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : 0;
  info.compressed = (stat.valid & ZIP_STAT_COMP_SIZE) != 0 ? stat.comp_size : 0;
  return info;
}

Result<ZipEntryReader> ZipArchive::open_entry(std::uint64_t index) const {
  zip_file_t* file = zip_fopen_index(handle_->archive, index, 0);
  if (file == nullptr) return bad_archive_error(zip_strerror(handle_->archive));
  auto handle = std::make_unique<ZipEntryReader::Handle>();
  handle->file = file;
  return ZipEntryReader(std::move(handle));
}

}  // namespace tovalen

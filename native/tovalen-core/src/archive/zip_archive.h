// A ZIP archive opened for reading through libzip: the central listing, and entry data as a
// stream of chunks. No entry is ever decompressed whole into memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "lib/result.h"

struct zip;  // libzip's archive (zip_t)

namespace tovalen {

struct ZipEntryInfo {
  std::string name;  // decoded: UTF-8 when flagged, else code page 437
  std::uint64_t bytes = 0;
  std::uint64_t compressed = 0;
};

// One entry open for reading; closed when dropped.
class ZipEntryReader {
 public:
  ~ZipEntryReader();
  ZipEntryReader(ZipEntryReader&&) noexcept;
  ZipEntryReader& operator=(ZipEntryReader&&) noexcept;

  // Up to `size` decompressed bytes into `buffer`; 0 at the end. A data or checksum failure
  // is io_error (internal) with the reader's description.
  Result<std::size_t> read(char* buffer, std::size_t size);

 private:
  friend class ZipArchive;
  struct Handle;
  explicit ZipEntryReader(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

class ZipArchive {
 public:
  ~ZipArchive();
  ZipArchive(ZipArchive&&) noexcept;
  ZipArchive& operator=(ZipArchive&&) noexcept;

  // Reads the archive from the file as needed. not_a_file when the path names no regular file
  // (a folder, FIFO or device); io_error when the file cannot be opened or read; bad_archive
  // when it is not a ZIP archive (an empty file included) or its central directory names one
  // entry twice (the same stored name, or two files whose names extraction writes to one path).
  static Result<ZipArchive> open_file(const std::string& path);

  // An archive held in memory; `bytes` must outlive the archive. bad_archive as above.
  static Result<ZipArchive> open_bytes(std::string_view bytes);

  std::uint64_t entry_count() const;

  // Name and sizes from the central directory; reads no entry data.
  Result<ZipEntryInfo> entry(std::uint64_t index) const;

  // bad_archive when the entry cannot be opened: encrypted, an unsupported method, a broken
  // local header.
  Result<ZipEntryReader> open_entry(std::uint64_t index) const;

 private:
  struct Handle;
  explicit ZipArchive(std::unique_ptr<Handle> handle);
  // The archive libzip opened, refused when its directory repeats a name.
  static Result<ZipArchive> adopt(zip* archive);
  std::unique_ptr<Handle> handle_;
};

}  // namespace tovalen

// A streaming writer of plain ZIP archives with fixed record fields, so that a rewritten
// package depends only on its entry names and bytes.
//
// Every record has the time stamp 1980-01-01 00:00:00 (DOS date 0x0021, time 0), "version made
// by" Unix, no extra fields, no comment, no encryption and no ZIP64 extension. Names are written
// as given, with the UTF-8 flag when they hold a byte above 0x7F.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include "lib/result.h"

namespace tovalen {

class ZipWriter {
 public:
  // Writes to `fd` from its current position, which should be the start of an empty file
  // (record offsets count from there). Small records are gathered before they are written, so
  // the file is complete only after finish(). The descriptor is not closed.
  explicit ZipWriter(int fd);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // A file record: raw deflate at the default level, Unix mode 0o100644.
  // Refuses (zip_write) a name already written or too long for a record; a record past
  // 4,294,967,295 bytes, and any write failure, are io_error.
  Status add_file(std::string_view name, std::string_view data);

  // A stored directory record with Unix mode 0o40755; "/" is appended unless the name already
  // ends in "/" or "\". Refuses like add_file.
  Status add_directory(std::string_view name);

  // Writes the central directory and its end record. Refuses (zip_write) an archive that would
  // need the ZIP64 extension (more than 65,535 records, or a directory past 4 GiB).
  Status finish();

 private:
  struct Record {
    std::string_view name;
    std::uint16_t method;
    std::uint32_t crc;
    std::uint64_t compressed_size;
    std::uint64_t size;
    std::uint32_t unix_mode;
  };
  struct Deflater;
  Status start_record(std::string_view name);
  Status write_record(const Record& record, std::string_view stored);
  Status emit(std::string_view bytes);
  Status flush();

  int fd_;
  std::unique_ptr<Deflater> deflater_;  // one compressor, reset for each record
  std::string pending_;                 // written bytes not yet handed to the descriptor
  std::uint64_t offset_ = 0;  // bytes written so far
  std::uint64_t records_ = 0;
  std::string central_directory_;
  std::unordered_set<std::string> names_;
};

}  // namespace tovalen

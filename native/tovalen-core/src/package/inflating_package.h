// An Office package read from bytes held in memory, whose entries are inflated only when a
// reader asks for them: a snapshot reads its few XML parts and never pays for the photos,
// fonts and embedded files the package also carries.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"
#include "package/package_parts.h"

namespace tovalen {

class InflatingPackage final : public PackageParts {
 public:
  // Lists the archive held in `zip_bytes`, which must stay valid and unchanged while the object
  // lives. Refuses with bad_archive, before anything is inflated, what no reading could get
  // past: bytes that are no ZIP archive (an encrypted Office file is named as such), a damaged
  // central directory, an entry name that cannot be decoded, two entries of one part name
  // (equal ignoring ASCII case), and an entry that is encrypted or compressed by a method the
  // reader lacks.
  static Result<std::unique_ptr<InflatingPackage>> open(std::string_view zip_bytes);
  ~InflatingPackage() override;

  std::size_t entry_count() const override { return entries_.size(); }
  const std::string& entry_name(std::size_t index) const override { return entries_[index].name; }
  bool entry_is_dir(std::size_t index) const override { return entries_[index].is_dir; }
  // Inflated on the first call and kept. The entries inflated together may reach
  // package_inflation_limit of the archive's size; past that, package_too_large {"entry",
  // "limitBytes"}. A read or CRC failure is io_error (internal). A directory is empty.
  Result<std::string_view> entry_data(std::size_t index) override;

  // Frees the entry's inflated data once a reader is done with it (views of it end); a later
  // call inflates it again.
  void release(std::size_t index) {
    entries_[index].bytes.reset();
    entries_[index].size = 0;
    entries_[index].inflated = false;
  }

  // Moves the entry's inflated data out (inflating it first): for a reader that takes every
  // entry once. The entry reads as empty afterwards.
  Result<std::string> take_entry_data(std::size_t index);

 private:
  struct Archive;
  struct Entry {
    std::string name;
    bool is_dir = false;
    std::uint64_t declared_size = 0;  // from the central directory; a hint, never trusted
    std::uint64_t packed_size = 0;
    bool inflated = false;
    std::unique_ptr<char[]> bytes;  // once inflated: `size` bytes
    std::size_t size = 0;
  };
  InflatingPackage(std::unique_ptr<Archive> archive, std::string_view zip_bytes);
  Status inflate(std::size_t index);
  template <class Buffer>
  Result<std::size_t> inflate_into(std::size_t index, Buffer& data);

  std::unique_ptr<Archive> archive_;
  std::size_t archive_bytes_ = 0;
  std::uint64_t inflate_limit_ = 0;
  std::uint64_t inflated_ = 0;
  std::vector<Entry> entries_;
};

}  // namespace tovalen

// Office documents as ZIP packages held whole in memory: read, find or replace a part, write.
// Packages are never edited in place; a changed copy is written as a complete new file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace tovalen {

struct PackageEntry {
  std::string name;  // as stored, decoded (UTF-8 flag, else code page 437); slashes kept
  std::string data;  // whole uncompressed content; empty for a directory
  bool is_dir = false;  // name ends in "/" or "\"
};

// Entries in central-directory order.
using Package = std::vector<PackageEntry>;

// What the entries of one package may inflate to together: 100 times the size of the file plus
// 128 MiB, and never more than 2 GiB. Office XML compresses about 5 to 30 to 1 and stored media
// not at all, so genuine packages stay far below the ratio; deflate reaches about 1030 to 1, so
// a decompression bomb is stopped after a tenth of its expansion. The ceiling bounds what one
// package may hold in memory, however large its file.
inline constexpr std::uint64_t kMaxInflationRatio = 100;
inline constexpr std::uint64_t kInflationAllowance = std::uint64_t{128} << 20;
inline constexpr std::uint64_t kMaxInflatedBytes = std::uint64_t{2} << 30;
std::uint64_t package_inflation_limit(std::uint64_t package_bytes);

// Reads the file at `path` whole (not_a_file when it is no regular file, io_error when it
// cannot be read), then parses it.
Result<Package> read_package_entries(const std::string& path);

// Parses package bytes already in memory (the bytes inspection read and hashed); nothing refers
// to them afterwards. Refuses with bad_archive an empty or damaged archive and an entry that
// cannot be opened (encrypted, unknown method); a read or CRC failure is io_error (internal).
// The entries together may decompress to at most package_inflation_limit of the size of
// `zip_bytes`; past that, reading stops with input / package_too_large {"entry", "limitBytes"}.
Result<Package> read_package_bytes(std::string_view zip_bytes);

// Data of the first entry whose name equals `name` byte for byte, or null.
const std::string* find_package_entry(const Package& package, std::string_view name);

// The part as strict UTF-8 text (a BOM stays): missing_ooxml_part / bad_encoding.
Result<std::string> package_part_text(const Package& package, std::string_view name);
// The same without a copy: a view into the package, valid while the package is neither
// changed nor dropped (readers of large parts).
Result<std::string_view> package_part_view(const Package& package, std::string_view name);

// Replaces the data of the first entry with that name, or appends a file entry.
void package_set_entry(Package& package, std::string_view name, std::string data);

// Creates missing parent folders, creates or truncates the file and writes the package.
// Folder, file and data failures are io_error; a second entry of one name, or an archive too big
// without ZIP64, is zip_write. A file left by a failure stays on disk.
Status write_package(const Package& package, const std::string& path);

// Writes the package to an open file descriptor positioned at the start of an empty file (for
// callers that create the file themselves, create-new or as a temporary sibling). Errors as
// write_package. The descriptor is not closed and not synced.
Status write_package_to_fd(const Package& package, int fd);

}  // namespace tovalen

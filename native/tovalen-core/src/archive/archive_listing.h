// Listing of zip-family archives: every entry with its sizes and the registry format of its
// name, read from the central directory alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "inspect/format_registry.h"
#include "lib/json_text.h"
#include "lib/result.h"

namespace tovalen {

struct ArchiveEntry {
  std::string path;  // the stored name, decoded
  std::uint64_t bytes = 0;
  std::uint64_t compressed = 0;
  bool isDir = false;  // the name ends in "/" or "\"
  std::string format;  // registry id for the name's extension, or "unsupported"
};

// {"bytes", "compressed", "format", "isDir", "path"}.
json to_json(const ArchiveEntry& entry);

// Entries in archive index order. io_error when the file cannot be read, bad_archive when it
// is not a ZIP archive. Entry data is never read.
Result<std::vector<ArchiveEntry>> list_archive_entries(const std::string& path);

// The same listing of archive bytes already in memory.
Result<std::vector<ArchiveEntry>> list_archive_entries_in(std::string_view zip_bytes);

// The registry row for the extension of the path's file name; unsupported_format
// "暂不支持 .{}" {"extension"} when no row claims it.
Result<const FormatSpec*> archive_format_for_path(const std::string& path);

// input / extract_backend_missing with {"format", "backend": "external_7z"}. No unpacker
// program is ever started.
CoreError extract_backend_missing_error(const FormatSpec& row);

// The row of the archive at `path` when it can be unpacked natively: not_an_archive for a row
// without extract capability, extract_backend_missing for one that needs an external unpacker.
Result<const FormatSpec*> native_archive_row(const std::string& resolved_path);

// archive.list: "path" (required). Answers {"count", "entries"}.
Result<json> archive_list(const json& params);

}  // namespace tovalen

/*
 * Lists the entries of zip-family archives and answers the archive.list action. `archive_list`
 * reads the required "path" parameter, resolves it, and checks with `native_archive_row` that the
 * extension's registry row can be unpacked natively. Only then does it open the file as a
 * `ZipArchive` and convert each `ArchiveEntry` to JSON. `list_entries` does the per-entry work for
 * both the file and the in-memory listings.
 */
#include "archive/archive_listing.h"

#include "action/params.h"
#include "archive/entry_path.h"
#include "archive/zip_archive.h"
#include "inspect/input_path.h"
#include "platform/windows_path.h"

namespace tovalen {
namespace {

Result<std::vector<ArchiveEntry>> list_entries(const ZipArchive& archive) {
  std::vector<ArchiveEntry> entries;
  const std::uint64_t count = archive.entry_count();
  for (std::uint64_t index = 0; index < count; ++index) {
    auto info = archive.entry(index);
    // The first entry that cannot be read ends the whole listing with its error, so no partial
    // list is returned.
    if (!info) return std::move(info).error();
    // The extension comes from the whole stored name, so "v1.0/notes" gets no row and lists as
    // "unsupported".
    const FormatSpec* row = format_for_extension(file_extension(info->name));
    ArchiveEntry entry;
    // This must run before the next line moves the name out of `info`.
    entry.isDir = names_directory(info->name);
    entry.path = std::move(info->name);
    entry.bytes = info->bytes;
    entry.compressed = info->compressed;
    // A name whose extension no registry row claims gets the fallback id.
    entry.format = std::string(row != nullptr ? row->id : fallback_format().id);
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace

json to_json(const ArchiveEntry& entry) {
  return {{"path", entry.path},
          {"bytes", entry.bytes},
          {"compressed", entry.compressed},
          {"isDir", entry.isDir},
          {"format", entry.format}};
}

Result<std::vector<ArchiveEntry>> list_archive_entries(const std::string& path) {
  auto archive = ZipArchive::open_file(path);
  if (!archive) return std::move(archive).error();
  return list_entries(*archive);
}

Result<std::vector<ArchiveEntry>> list_archive_entries_in(std::string_view zip_bytes) {
  auto archive = ZipArchive::open_bytes(zip_bytes);
  if (!archive) return std::move(archive).error();
  return list_entries(*archive);
}

Result<const FormatSpec*> archive_format_for_path(const std::string& path) {
  const std::string ext = path_extension(path);
  const FormatSpec* row = format_for_extension(ext);
  // A name without an extension yields an empty `ext`. For example, "noext" gives the message
  // "暂不支持 ." with details {"extension": ""}.
  if (row == nullptr) return with_details(input_error("unsupported_format", "暂不支持 ." + ext), json{{"extension", ext}});
  return row;
}

CoreError extract_backend_missing_error(const FormatSpec& row) {
  return with_details(
      input_error("extract_backend_missing",
                  std::string(row.label) + " 需要外部解包器（7z），当前版本还没接。zip 系（zip/jar/apk/epub/docm…）已经可用。"),
      json{{"format", row.id}, {"backend", "external_7z"}});
}

Result<const FormatSpec*> native_archive_row(const std::string& resolved_path) {
  auto row = archive_format_for_path(resolved_path);
  if (!row) return std::move(row).error();
  // Only the extension's row decides this; the file's bytes are not read here. A .docx holding zip
  // bytes is still not_an_archive, while a .docm with the same bytes passes as Native.
  switch ((*row)->caps.extract) {
    case ExtractSupport::None:
      return input_error("not_an_archive", platform::display_path(resolved_path) + " 不是压缩包。");
    case ExtractSupport::External7z:
      return extract_backend_missing_error(**row);
    case ExtractSupport::Native:
      break;
  }
  return *row;
}

Result<json> archive_list(const json& params) {
  auto path = require_str(params, "path");
  if (!path) return std::move(path).error();
  auto resolved = resolve_input_path(*path);
  if (!resolved) return std::move(resolved).error();
  // The capability check runs before the archive is opened, so a refused extension never reaches
  // `list_entries`.
  auto row = native_archive_row(*resolved);
  if (!row) return std::move(row).error();
  auto entries = list_archive_entries(*resolved);
  if (!entries) return std::move(entries).error();

  json listed = json::array();
  for (const ArchiveEntry& entry : *entries) listed.push_back(to_json(entry));
  // "count" is the number of listed entries, folders included.
  return json{{"count", entries->size()}, {"entries", std::move(listed)}};
}

}  // namespace tovalen

/*
 * Turns an archive's entry listing into snapshot units, one per stored file, with a summary
 * counting files, directories and uncompressed bytes.
 */
#include "inspect/archive_snapshot.h"

#include "archive/archive_listing.h"

namespace tovalen {

Result<BuiltUnits> build_archive_snapshot(const BuildInput& input) {
  if (input.row.caps.extract == ExtractSupport::External7z) return extract_backend_missing_error(input.row);
  // The listing comes from the bytes that were hashed, so units and sourceSha256 agree.
  auto entries = list_archive_entries_in(input.bytes);
  if (!entries) return std::move(entries).error();

  BuiltUnits built;
  std::size_t files = 0;
  std::uint64_t uncompressed = 0;
  for (const ArchiveEntry& entry : *entries) {
    if (entry.isDir) continue;
    ++files;
    uncompressed += entry.bytes;
    // Counting goes on past the cap so the summary covers every file; only the units stop at
    // kMaxArchiveUnits.
    if (files > kMaxArchiveUnits) continue;
    built.units.push_back(make_unit("entry:" + std::to_string(files), entry.path,
                                    entry.path + " · " + std::to_string(entry.bytes) + " 字节 · 格式 " + entry.format));
  }
  // Every listed entry that is not counted as a file is a directory, so the difference of the two
  // counts gives the directories.
  built.summary = json{{"entries", files}, {"directories", entries->size() - files}, {"uncompressedBytes", uncompressed}};
  if (files > kMaxArchiveUnits) {
    built.summary["truncated"] = json{{"shown", kMaxArchiveUnits},
                                      {"omitted", files - kMaxArchiveUnits},
                                      {"hint", "用 `tovalen archive list` 拿完整清单；快照只铺前 500 条。"}};
  }
  return built;
}

}  // namespace tovalen

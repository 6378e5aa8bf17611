// Zip-family archives as one unit per stored file, from the central listing alone; nothing
// is unpacked. At most 500 units; the summary counts every entry.
#pragma once

#include <cstddef>

#include "inspect/snapshot_builder.h"

namespace tovalen {

inline constexpr std::size_t kMaxArchiveUnits = 500;

// Units entry:1.. labelled with the stored path, text "{path} · {bytes} 字节 · 格式 {format}";
// summary "entries", "directories", "uncompressedBytes" and "truncated" beyond 500 files.
// extract_backend_missing for a row that needs an external unpacker; bad_archive otherwise.
Result<BuiltUnits> build_archive_snapshot(const BuildInput& input);

}  // namespace tovalen

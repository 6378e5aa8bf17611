// How much text and how many unit records a snapshot may hold, by the size of its file. A
// small package whose parts repeat one long shared string in every cell, or hold millions of
// tiny paragraphs, would otherwise make a snapshot thousands of times its size.
#pragma once

#include <cstdint>

#include "inspect/shadow_doc.h"
#include "lib/memory_budget.h"

namespace tovalen {

inline constexpr std::uint64_t kSnapshotBytesPerSourceByte = 64;
inline constexpr std::uint64_t kSnapshotAllowanceBytes = std::uint64_t{128} << 20;

// What a unit costs besides its text: the record with its kind, and the heap blocks of its
// hash and of a longer id or label.
inline constexpr std::uint64_t kUnitRecordBytes = 256;

// 64 bytes for each byte of the file, plus 128 MiB. A charge past it fails with input /
// snapshot_too_large {"limitBytes", "sourceBytes"}.
MemoryBudget snapshot_budget(std::uint64_t source_bytes);

// What a face that holds the snapshot itself (the window, whose page keeps it for as long as
// the file is shown) allows one inspection: files up to `max_source_bytes`, snapshots up to
// `max_snapshot_bytes`, both below what the file's size alone would allow.
struct SnapshotCeiling {
  std::uint64_t max_source_bytes;
  std::uint64_t max_snapshot_bytes;
};

// The smaller of the file's own budget and the ceiling's; past the ceiling the refusal says
// so (input / snapshot_too_large {"limitBytes", "sourceBytes"}, as above).
MemoryBudget snapshot_budget(std::uint64_t source_bytes, const SnapshotCeiling& ceiling);

// A file larger than the ceiling allows: input / snapshot_too_large, before it is read.
CoreError source_over_ceiling_error(std::uint64_t source_bytes, const SnapshotCeiling& ceiling);

// The record of a made unit, with its id, label and note; builders charge the text as they
// produce it, before the unit is made.
Status charge_unit_record(MemoryBudget& budget, const Unit& unit);

}  // namespace tovalen

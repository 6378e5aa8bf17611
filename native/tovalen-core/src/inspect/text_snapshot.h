// Plain text and HTML files as blocks of non-blank lines, at most 4000 characters each.
// HTML is treated exactly like text: tags stay in the text as written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "inspect/snapshot_builder.h"

namespace tovalen {

inline constexpr std::size_t kMaxBlockChars = 4000;

// Appends `text` cut into pieces of exactly 4000 scalar values (the last holds the rest);
// an empty text appends nothing. Each piece is charged to `budget` before it is added.
Status split_text_blocks(std::vector<std::string>& blocks, std::string_view text, MemoryBudget& budget);

// Any byte sequence gives a snapshot, unless its blocks and units pass the snapshot's budget
// (a file of millions of one-letter blocks): snapshot_too_large.
Result<BuiltUnits> build_text_snapshot(const BuildInput& input);

}  // namespace tovalen

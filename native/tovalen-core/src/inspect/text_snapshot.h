// Plain text and HTML files as blocks of non-blank lines, cut into pieces of at most 4000
// characters (exactly 4000 but the last of a block).
// HTML is treated exactly like text: tags stay in the text as written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "inspect/snapshot_builder.h"

namespace tovalen {

inline constexpr std::size_t kMaxBlockChars = 4000;

// Any byte sequence gives a snapshot, unless its blocks and units pass the snapshot's budget
// (a file of millions of one-letter blocks): snapshot_too_large.
Result<BuiltUnits> build_text_snapshot(const BuildInput& input);

}  // namespace tovalen

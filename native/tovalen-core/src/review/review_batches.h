// Cutting a document's units into the batches sent to the AI service.
#pragma once

#include <cstddef>
#include <vector>

#include "inspect/shadow_doc.h"
#include "lib/result.h"

namespace tovalen {

inline constexpr std::size_t REVIEW_CONTEXT_LIMIT = 8 * 1024 * 1024;
inline constexpr std::size_t REVIEW_BATCH_LIMIT = 96 * 1024;

// Refuses with ai_context_too_large when the compact JSON of all units is longer than
// REVIEW_CONTEXT_LIMIT bytes.
Status check_review_context(const std::vector<Unit>& units);

// Consecutive runs of units, in document order, each of whose JSON array text is at most
// REVIEW_BATCH_LIMIT bytes, except a single unit that is larger by itself. A document without
// units gives one empty batch.
Result<std::vector<std::vector<Unit>>> split_into_batches(const std::vector<Unit>& units);

// A copy of the document with only the given units.
ShadowDoc batch_snapshot(const ShadowDoc& doc, std::vector<Unit> units);

}  // namespace tovalen

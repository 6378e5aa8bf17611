// Sending the batches on worker threads, at most REVIEW_WAVE_SIZE at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "inspect/shadow_doc.h"
#include "lib/result.h"
#include "review/review_records.h"

namespace tovalen {

inline constexpr std::size_t REVIEW_WAVE_SIZE = 2;

using BatchSender = std::function<Result<std::vector<Issue>>(const ShadowDoc& batch)>;

// Starts one thread per batch of a wave, joins them in start order, then looks at their
// outcomes in batch order: the first error ends everything (no later wave starts), a worker
// that threw gives internal ai_worker_panicked. On success, every batch's issues in batch
// order, not yet deduplicated.
Result<std::vector<Issue>> send_in_waves(const std::vector<ShadowDoc>& batches, const BatchSender& send);

}  // namespace tovalen

// What a per-format builder receives and returns.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "inspect/format_registry.h"
#include "inspect/shadow_doc.h"
#include "lib/memory_budget.h"
#include "lib/result.h"
#include "platform/sealed_bytes.h"

namespace tovalen {

struct BuildInput {
  const std::string& path;   // resolved path, for messages only: builders never read it again
  std::string_view bytes;    // the bytes that were read and hashed
  const FormatSpec& row;
  MemoryBudget& budget;      // the snapshot's texts and unit records (snapshot_budget)
  // The same bytes as the sealed memory file they were read into, for a row whose builder hands
  // them to another process (reads_in_child); null otherwise.
  const platform::SealedBytes* sealed = nullptr;
};

struct BuiltUnits {
  std::vector<Unit> units;
  json summary;
};

using SnapshotBuilder = Result<BuiltUnits> (*)(const BuildInput& input);

}  // namespace tovalen

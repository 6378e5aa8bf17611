// Unit-by-unit comparison of two files of one format (read-only).
#pragma once

#include <string_view>

#include "inspect/shadow_doc.h"
#include "lib/result.h"

namespace tovalen {

// The DiffReport of two snapshots; format_mismatch when their format ids differ.
Result<json> compare_snapshots(const ShadowDoc& before, const ShadowDoc& after);

// document.diff: inspects "before" then "after" and compares them.
Result<json> document_diff(const json& params);

}  // namespace tovalen

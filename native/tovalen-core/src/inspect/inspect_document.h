// Inspection of one local file into a ShadowDoc.
#pragma once

#include <string_view>

#include "inspect/shadow_doc.h"
#include "inspect/snapshot_budget.h"
#include "lib/result.h"

namespace tovalen {

// Resolve, refuse legacy / unsupported / view-only formats (before reading), read and hash the
// file once, then build the units from those bytes. With a ceiling, a larger file is refused
// before it is read and the snapshot's budget is the ceiling's where that is lower.
Result<ShadowDoc> inspect_document(std::string_view path, const SnapshotCeiling* ceiling = nullptr);

// The same checks and snapshot for bytes the caller holds, as the content of a file at the
// absolute `path` (whose name decides the format; nothing is read from it). For a copy checked
// before it is given its name.
Result<ShadowDoc> inspect_bytes(const std::string& path, std::string_view bytes);

// document.verify's answer: {"file", "format", "summary", "units": count}.
json verify_result(const ShadowDoc& doc);

}  // namespace tovalen

// Inspection of one local file into a ShadowDoc.
#pragma once

#include <string_view>

#include "inspect/shadow_doc.h"
#include "lib/result.h"

namespace tovalen {

// Resolve, refuse legacy / unsupported / view-only formats (before reading), read and hash the
// file once, then build the units from those bytes.
Result<ShadowDoc> inspect_document(std::string_view path);

// document.verify's answer: {"file", "format", "summary", "units": count}.
json verify_result(const ShadowDoc& doc);

}  // namespace tovalen

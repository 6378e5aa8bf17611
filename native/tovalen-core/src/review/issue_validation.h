// Turns the issues of one answer into Issue records bound to exact UTF-8 spans of the batch's
// units: every issue is accepted, or the whole answer is refused with the first failure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "inspect/shadow_doc.h"
#include "lib/result.h"
#include "review/review_records.h"

namespace tovalen {

// Issues at or above this confidence keep the service's own confirmation flag.
inline constexpr double kConfirmationThreshold = 0.85;

// Refuses with ai_location_invalid (unknown unit, `original` absent or ambiguous in the unit
// text, Excel cell rules) or ai_response_schema_error (blank fields, confidence outside 0..1,
// a duplicate id); both class input without details.
Result<std::vector<Issue>> validate_ai_issues(const std::vector<AiIssue>& issues, const ShadowDoc& batch);

// "issue:" + SHA-256 hex of source hash, unit id, unit text hash, start, end and suggestion
// joined by NUL bytes.
std::string issue_id(std::string_view source_sha256, std::string_view unit_id, std::string_view unit_text_sha256,
                     std::uint64_t start, std::uint64_t end, std::string_view suggestion);

// One or more capital letters, then digits without a leading zero.
bool is_a1_cell(std::string_view cell);

}  // namespace tovalen

// The service's answer to one batch, read into validated issues.
#pragma once

#include <string_view>
#include <vector>

#include "inspect/shadow_doc.h"
#include "lib/result.h"
#include "review/review_records.h"

namespace tovalen {

inline constexpr std::size_t kMaxIssuesPerAnswer = 10000;

// The body of a 2xx answer: a chat-completions JSON whose first choice's message content is
// itself the JSON payload {"issues": [...]}. Refuses with ai_response_invalid_json,
// ai_response_missing_content or ai_response_schema_error (an unusable answer, worth asking
// again) or with the validation errors of validate_ai_issues.
Result<std::vector<Issue>> read_chat_answer(std::string_view body, const ShadowDoc& batch);

// True for the codes of an unusable answer, after which the exchange asks once more.
bool is_unusable_answer(const CoreError& error);

}  // namespace tovalen

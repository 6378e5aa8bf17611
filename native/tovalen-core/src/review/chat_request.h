// The request of one batch to the chat-completions service, and the small rules of the
// exchange that do not touch the network.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "inspect/shadow_doc.h"
#include "lib/result.h"
#include "review/review_records.h"

namespace tovalen {

extern const std::string_view REVIEW_SYSTEM_PROMPT;
extern const std::string_view kJsonObjectSchemaInstruction;

// The system prompt for the configured structured mode: the review prompt alone for
// "json_schema"; for "json_object" followed by the schema instruction and the schema as
// compact JSON, each on its own line.
std::string review_system_prompt(std::string_view structured_mode);

// "文件格式：…\n源文件 SHA-256：…\n检查要求：…\nunits JSON：…"
std::string review_user_message(const ShadowDoc& batch, std::string_view requirement, std::string_view units_json);

// The compact JSON body (keys sorted): messages, model, response_format, and temperature only
// when one is set. bad_json when a text cannot be written.
Result<std::string> build_review_request(const ShadowDoc& batch, std::string_view requirement,
                                         const ServiceConfig& config);

// Seconds to pause after an HTTP 429: the Retry-After value when it is a plain unsigned
// decimal number (an optional "+" and digits), at most 30; otherwise 5.
std::uint64_t retry_after_wait(const std::optional<std::string>& retry_after);

}  // namespace tovalen

// One batch sent to the chat-completions service and its answer turned into issues: a POST,
// one resend after an HTTP 429 (after a pause), and the whole exchange once more when the
// answer is unusable.
#pragma once

#include <chrono>
#include <functional>
#include <string_view>
#include <vector>

#include "inspect/shadow_doc.h"
#include "lib/result.h"
#include "review/http_transport.h"
#include "review/review_records.h"

namespace tovalen {

inline constexpr std::uint64_t kDefaultAiTimeoutSecs = 120;
inline constexpr std::size_t kHttpErrorBodyChars = 500;

struct ExchangeServices {
  HttpTransport& transport;
  std::function<void(std::chrono::seconds)> sleep;  // the pause after an HTTP 429
};

// The batch's issues in the service's order, or the first error: bad_json,
// network_setup_failed (internal), ai_timeout, network_failure, ai_http_error (details body and
// status), an unusable answer on both attempts, or a validation error. The API key is sent
// only in the Authorization header; the error body's excerpt has it masked, and review.check
// masks it in every other text it answers.
Result<std::vector<Issue>> review_send_batch(const ShadowDoc& batch, std::string_view requirement,
                                             const ServiceConfig& config, ExchangeServices& services);

}  // namespace tovalen

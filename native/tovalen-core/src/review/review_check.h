// The action review.check: one document reviewed by the user's chat-completions service.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "inspect/shadow_doc.h"
#include "lib/json_text.h"
#include "lib/result.h"
#include "review/http_transport.h"
#include "review/review_records.h"

namespace tovalen {

// What the review needs of the world beyond its parameters, so that tests can replace it.
struct ReviewServices {
  // Fetched once, on the calling thread, after every check passed and before the workers start.
  std::function<Result<HttpTransport*>()> transport;
  std::function<void(std::chrono::seconds)> sleep;               // the pause after an HTTP 429
  std::function<std::chrono::steady_clock::time_point()> now;    // the duration's clock
};

// The HTTP library beside the executable, a real sleep and the steady clock.
ReviewServices default_review_services();

// Reads service, path, requirement and consentToCloud; refuses every bad parameter (in a fixed
// order, before anything is sent), inspects the document, sends its units in batches and
// answers the merged, deduplicated issues. Writes nothing.
Result<ReviewResult> review_check(const json& params, const ReviewServices& services);

// The steps after inspection: the context limit, the batches, the waves of requests and the
// merge. `started` is when the duration began (before the parameter checks).
Result<ReviewResult> review_document(const ShadowDoc& doc, const std::string& requirement, const ServiceConfig& config,
                                     const ReviewServices& services, std::chrono::steady_clock::time_point started);

// The action as dispatch runs it: the ReviewResult as a JSON value. This is where the API key
// is masked (redact_secret) in everything that leaves the review: the error's message and
// details and every text of the result, whatever the service echoed into them.
Result<json> review_check_action(const json& params, const ReviewServices& services);
Result<json> review_check_action(const json& params);  // with default_review_services()

}  // namespace tovalen

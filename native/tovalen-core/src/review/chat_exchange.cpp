#include "review/chat_exchange.h"

#include <limits>
#include <variant>

#include "lib/utf8.h"
#include "review/ai_endpoint.h"
#include "review/chat_answer.h"
#include "review/chat_request.h"
#include "review/secret_redaction.h"

namespace tovalen {
namespace {

constexpr int kMaxAttempts = 2;

std::chrono::milliseconds timeout_of(std::uint64_t secs) {
  // Far beyond any real wait, and safely inside the millisecond count's range.
  constexpr std::uint64_t kLimit = std::numeric_limits<std::int64_t>::max() / 1000 / 2;
  return std::chrono::milliseconds(static_cast<std::int64_t>(std::min(secs, kLimit)) * 1000);
}

CoreError transport_error(const TransportError& failure, std::uint64_t timeout_secs) {
  if (failure.kind == TransportFailure::Timeout) {
    return input_error("ai_timeout", "AI 请求超过 " + std::to_string(timeout_secs) + " 秒未完成");
  }
  return input_error("network_failure", "AI 网络请求失败：" + failure.description);
}

// The key is masked before the body is cut: a cut through the key would leave a part that no
// later masking recognises.
CoreError http_error(long status, const std::string& body, std::string_view key) {
  const std::string shown(utf8::take_scalars(redact_secret(body, key), kHttpErrorBodyChars));
  return with_details(input_error("ai_http_error", "AI 服务返回 HTTP " + std::to_string(status)),
                      json{{"body", shown}, {"status", status}});
}

// "Authorization: Bearer <key>", built in one buffer of its final size.
SecretText authorization(std::string_view key) {
  constexpr std::string_view kPrefix = "Authorization: Bearer ";
  SecretText header;
  header.buffer().reserve(kPrefix.size() + key.size());
  header.buffer().append(kPrefix).append(key);
  return header;
}

// One attempt: a new client, the POST, and at most one resend after an HTTP 429.
Result<std::vector<Issue>> attempt(const ShadowDoc& batch, const ServiceConfig& config, const std::string& body,
                                   ExchangeServices& services) {
  const std::uint64_t timeout_secs = config.timeoutSecs == 0 ? kDefaultAiTimeoutSecs : config.timeoutSecs;
  auto opened = services.transport.open_client(timeout_of(timeout_secs));
  if (auto* why = std::get_if<std::string>(&opened)) {
    return internal_error("network_setup_failed", *why);
  }
  HttpClient& client = *std::get<std::unique_ptr<HttpClient>>(opened);

  const std::optional<AiEndpoint> endpoint = parse_ai_endpoint(config.endpoint);
  if (!endpoint) return input_error("network_failure", "AI 网络请求失败：接口地址不是有效 URL");
  HttpPost request;
  request.url = endpoint->request_url;
  request.secret_headers.push_back(authorization(config.apiKey));
  request.headers = {"Content-Type: application/json"};
  request.body = body;
  // A service on this machine is reached directly, never through a proxy named in the
  // environment, which would carry the key in clear text off the machine.
  request.bypass_proxy = endpoint->loopback && endpoint->scheme == "http";

  bool wait_granted = true;
  for (;;) {
    PostOutcome outcome = client.post(request);
    if (const auto* failure = std::get_if<TransportError>(&outcome)) {
      return transport_error(*failure, timeout_secs);
    }
    const HttpAnswer& answer = std::get<HttpAnswer>(outcome);
    const std::uint64_t wait = retry_after_wait(answer.retry_after);
    const std::string text = answer.body ? utf8::decode_lossy(*answer.body) : std::string();
    if (answer.status == 429 && wait_granted) {
      wait_granted = false;
      if (wait > 0) services.sleep(std::chrono::seconds(wait));
      continue;
    }
    if (answer.status < 200 || answer.status > 299) return http_error(answer.status, text, config.apiKey);
    return read_chat_answer(text, batch);
  }
}

}  // namespace

Result<std::vector<Issue>> review_send_batch(const ShadowDoc& batch, std::string_view requirement,
                                             const ServiceConfig& config, ExchangeServices& services) {
  Result<std::string> body = build_review_request(batch, requirement, config);
  if (!body) return std::move(body).error();
  for (int n = 1;; ++n) {
    Result<std::vector<Issue>> issues = attempt(batch, config, *body, services);
    if (issues || n == kMaxAttempts || !is_unusable_answer(issues.error())) return issues;
  }
}

}  // namespace tovalen

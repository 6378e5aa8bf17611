/*
 * Runs the review.check action. It reads the parameters and refuses bad settings in a fixed order,
 * before the document is inspected or anything is sent. The inspected units are checked against
 * the context limit, cut into batches, and each batch is wrapped as a partial copy of the
 * document. The batches are sent in waves through one transport fetched on the calling thread, and
 * the merged issues keep only the first issue of each id. review_check_action wraps this for
 * dispatch, taking the API key from the raw parameters first so that both errors and results are
 * redacted with it.
 */
#include "review/review_check.h"

#include <thread>
#include <unordered_set>

#include "action/params.h"
#include "inspect/inspect_document.h"
#include "lib/text_routines.h"
#include "lib/utf8.h"
#include "review/ai_endpoint.h"
#include "review/chat_exchange.h"
#include "review/plugin_http_transport.h"
#include "review/review_batches.h"
#include "review/review_waves.h"
#include "review/secret_redaction.h"

namespace tovalen {
namespace {

CoreError bad_ai_config(std::string message) { return input_error("bad_ai_config", std::move(message)); }

Result<ServiceConfig> read_service_param(const json& params) {
  const json* value = find_param(params, "service");
  if (value == nullptr) return input_error("missing_param", "缺少参数 service");
  Read<ServiceConfig> config = read_service_config(*value);
  // read_service_config answers either a config or a text saying why the value could not be read;
  // that text becomes a json error.
  if (const auto* text = std::get_if<std::string>(&config)) return json_error(*text);
  return std::move(std::get<ServiceConfig>(config));
}

// A header value may hold no control character but the tab: a line break would end the
// Authorization header and start another one of the key's choosing.
bool fits_in_header(std::string_view text) {
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // Tab is the only control byte let through; DEL (0x7F) is refused along with every byte below
    // 0x20.
    if ((b < 0x20 && b != '\t') || b == 0x7F) return false;
  }
  return true;
}

// Steps 6 to 13: consent first, then the requirement, then the service settings.
Status check_settings(bool consent, std::string_view requirement, const ServiceConfig& config) {
  if (!consent) {
    return refused_error("cloud_consent_required",
                         "文件内容将发送到配置的云端 AI；必须由用户明确同意后才能开始审校。");
  }
  if (requirement.empty()) return input_error("empty_requirement", "检查要求不能为空");
  const std::pair<std::string_view, std::string_view> required[] = {
      {"provider", config.provider}, {"model", config.model}, {"endpoint", config.endpoint}, {"apiKey", config.apiKey}};
  for (const auto& [name, value] : required) {
    // Each of the four must hold some non-white text; the first empty one, in this order, is the
    // one named in the error.
    if (!utf8::has_non_white_space(value)) return bad_ai_config("AI 配置项 " + std::string(name) + " 不能为空");
  }
  const std::optional<AiEndpoint> endpoint = parse_ai_endpoint(config.endpoint);
  if (!endpoint) return input_error("bad_ai_endpoint", "AI 接口地址不是有效 URL");
  // Plain HTTP is allowed only for a loopback host, and any scheme other than http or https is
  // refused.
  if (!(endpoint->scheme == "https" || (endpoint->scheme == "http" && endpoint->loopback))) {
    return refused_error("insecure_ai_endpoint", "云端 AI 接口必须使用 HTTPS；仅 localhost 本地服务允许 HTTP。");
  }
  if (config.structuredMode != "json_schema" && config.structuredMode != "json_object") {
    return bad_ai_config("structuredMode 只能是 json_schema 或 json_object");
  }
  // Written as a negation so that a NaN temperature, which fails both comparisons, is refused as
  // well; an absent temperature is not checked.
  if (config.temperature && !(*config.temperature >= 0.0 && *config.temperature <= 2.0)) {
    return bad_ai_config("temperature 必须在 0 到 2 之间");
  }
  if (!fits_in_header(config.apiKey)) return bad_ai_config("AI 配置项 apiKey 含有控制字符，无法放进请求头");
  return ok_status();
}

Result<ShadowDoc> inspect_for_review(const std::string& path) {
  Result<ShadowDoc> doc = inspect_document(path);
  // Success and non-internal errors pass through unchanged. Only internal errors are renamed
  // file_parse_failed, with the path put in front of the message.
  if (doc || doc.error().cls != ErrorClass::Internal) return doc;
  CoreError error = std::move(doc).error();
  error.code = "file_parse_failed";
  error.message = "文件解析失败：" + path + "；" + error.message;
  return error;
}

// The key as the caller gave it, in either form of the service record, so that it is hidden
// also when the service parameter as a whole cannot be read. A view into `params`.
std::string_view api_key_of(const json& params) {
  const json* service = find_param(params, "service");
  if (service == nullptr) return {};
  const json* key = nullptr;
  if (service->is_object()) {
    const auto it = service->find("apiKey");
    if (it != service->end()) key = &*it;
  } else if (service->is_array() && service->size() > 3) {
    key = &(*service)[3];  // provider, model, endpoint, apiKey, ...
  }
  // Any key that is not a string gives an empty view.
  return key != nullptr && key->is_string() ? std::string_view(key->get_ref<const std::string&>()) : std::string_view();
}

// The issues in order, each id kept at its first occurrence.
std::vector<Issue> without_repeated_ids(std::vector<Issue> issues) {
  std::unordered_set<std::string> seen;
  std::vector<Issue> kept;
  kept.reserve(issues.size());
  for (Issue& issue : issues) {
    // insert reports false for an id already seen, so later issues with that id are dropped.
    if (seen.insert(issue.id).second) kept.push_back(std::move(issue));
  }
  return kept;
}

}  // namespace

ReviewServices default_review_services() {
  return ReviewServices{
      [] { return plugin_http_transport(); },
      [](std::chrono::seconds pause) { std::this_thread::sleep_for(pause); },
      [] { return std::chrono::steady_clock::now(); },
  };
}

Result<ReviewResult> review_check(const json& params, const ReviewServices& services) {
  Result<ServiceConfig> config = read_service_param(params);
  if (!config) return std::move(config).error();
  Result<std::string> path = require_str(params, "path");
  if (!path) return std::move(path).error();
  Result<std::string> requirement_param = require_str(params, "requirement");
  if (!requirement_param) return std::move(requirement_param).error();
  // Trimmed before check_settings, so a requirement of only white space is refused as empty.
  const std::string requirement(utf8::trim(*requirement_param));
  const bool consent = flag_param(params, "consentToCloud");
  // Taken before the settings checks, so durationMs includes them.
  const auto started = services.now();

  TOVALEN_TRY(check_settings(consent, requirement, *config));

  Result<ShadowDoc> doc = inspect_for_review(*path);
  if (!doc) return std::move(doc).error();
  return review_document(*doc, requirement, *config, services, started);
}

Result<ReviewResult> review_document(const ShadowDoc& doc, const std::string& requirement, const ServiceConfig& config,
                                     const ReviewServices& services, std::chrono::steady_clock::time_point started) {
  TOVALEN_TRY(check_review_context(doc.units));
  Result<std::vector<std::vector<Unit>>> unit_batches = split_into_batches(doc.units);
  if (!unit_batches) return std::move(unit_batches).error();
  std::vector<ShadowDoc> batches;
  for (std::vector<Unit>& units : *unit_batches) batches.push_back(batch_snapshot(doc, std::move(units)));

  // Loaded here, on the calling thread, so that the HTTP library is initialised before any
  // worker uses it.
  Result<HttpTransport*> transport = services.transport();
  if (!transport) return std::move(transport).error();
  // Captures the transport and the services by reference; each call builds its own
  // ExchangeServices around the one shared transport.
  const BatchSender send = [&](const ShadowDoc& batch) {
    ExchangeServices exchange{**transport, services.sleep};
    return review_send_batch(batch, requirement, config, exchange);
  };
  Result<std::vector<Issue>> merged = send_in_waves(batches, send);
  if (!merged) return std::move(merged).error();

  ReviewResult result;
  result.schema = "tovalen.review-result";
  result.schemaVersion = 2;
  result.source = doc.source;
  result.format = doc.format;
  result.requirement = requirement;
  result.provider = config.provider;
  result.model = config.model;
  result.checkedAt = unix_stamp();
  const auto elapsed_ms = std::chrono::duration_cast<std::chrono::milliseconds>(services.now() - started).count();
  // Clamped at zero, since the clock comes from the injected services.
  result.durationMs = elapsed_ms < 0 ? 0 : static_cast<std::uint64_t>(elapsed_ms);
  result.batchCount = batches.size();
  result.issues = without_repeated_ids(std::move(merged).value());
  return result;
}

Result<json> review_check_action(const json& params, const ReviewServices& services) {
  // Read before review_check so that the key is known even when review_check refuses the service
  // parameter itself.
  const std::string_view key = api_key_of(params);
  Result<ReviewResult> result = review_check(params, services);
  if (!result) return redact_secret_in(std::move(result).error(), key);
  json value = write_review_result(*result);
  redact_secret_in(value, key);
  return value;
}

Result<json> review_check_action(const json& params) { return review_check_action(params, default_review_services()); }

}  // namespace tovalen

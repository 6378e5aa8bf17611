/*
 * Adapts a C function table loaded from a shared library to the HttpTransport and HttpClient
 * interfaces. Loading resolves the entry symbol, rejects a null table or another ABI version, and
 * runs global_init. The transport then opens native clients with a timeout and the answer size
 * cap. Each client turns an HttpPost into the C request struct, calls post, and copies status,
 * retry-after, body or error out. Every text or response the library fills in is copied first and
 * then released through the library's own free function. Clients and transport hold the table by
 * reference, so it must outlive them.
 */
#include "review/plugin_http_transport.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/plugin.h"
#include "review/http_plugin_abi.h"

namespace tovalen {
namespace {

// Copies the text when there is one, then frees it through the library either way, so callers can
// drop the C struct right after.
std::string take_text(const TovalenHttpApi& api, TovalenHttpText& text) {
  std::string out;
  if (text.data != nullptr) out.assign(text.data, text.size);
  api.free_text(&text);
  return out;
}

// Any code other than the four named failures becomes Other.
TransportFailure failure_kind(int code) {
  switch (code) {
    case TOVALEN_HTTP_TIMEOUT:
      return TransportFailure::Timeout;
    case TOVALEN_HTTP_CONNECT:
      return TransportFailure::Connect;
    case TOVALEN_HTTP_TLS:
      return TransportFailure::Tls;
    case TOVALEN_HTTP_TOO_LARGE:
      return TransportFailure::TooLarge;
    default:
      return TransportFailure::Other;
  }
}

// A header line must not be able to start another header or end the request head.
bool safe_header(std::string_view line) {
  // Rejects every C0 control character except tab, and DEL; CR and LF are among them, so "A:
  // b\r\nC: d" is refused before anything is sent.
  for (char c : line) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != '\t') || b == 0x7F) return false;
  }
  return true;
}

class PluginHttpClient final : public HttpClient {
 public:
  PluginHttpClient(const TovalenHttpApi& api, TovalenHttpClient* client) : api_(api), client_(client) {}
  ~PluginHttpClient() override { api_.client_free(client_); }
  PluginHttpClient(const PluginHttpClient&) = delete;
  PluginHttpClient& operator=(const PluginHttpClient&) = delete;

  PostOutcome post(const HttpPost& request) override {
    // Pointers into the request's own strings, used only during the post call below while the
    // request is alive; secret headers go first, then the plain ones.
    std::vector<const char*> headers;
    for (const SecretText& h : request.secret_headers) {
      if (!safe_header(h.view())) return TransportError{TransportFailure::Other, "请求头含有控制字符，已拒绝发送"};
      headers.push_back(h.c_str());
    }
    for (const std::string& h : request.headers) {
      if (!safe_header(h)) return TransportError{TransportFailure::Other, "请求头含有控制字符，已拒绝发送"};
      headers.push_back(h.c_str());
    }
    const TovalenHttpRequest c_request{request.url.c_str(), headers.data(), headers.size(), request.body.data(),
                                       request.body.size(), request.bypass_proxy ? 1 : 0};
    TovalenHttpResponse response{};
    api_.post(client_, &c_request, &response);

    // Copied before free_response releases the library's buffers.
    std::string error = response.error.data != nullptr ? std::string(response.error.data, response.error.size) : "";
    PostOutcome outcome;
    if (response.failure != TOVALEN_HTTP_OK) {
      outcome = TransportError{failure_kind(response.failure), std::move(error)};
    } else {
      HttpAnswer answer;
      answer.status = response.status;
      // retry_after is set only when the library flags that one came back.
      if (response.has_retry_after != 0) {
        answer.retry_after = std::string(response.retry_after.data != nullptr ? response.retry_after.data : "",
                                         response.retry_after.size);
      }
      // When the body could not be read, for example past kMaxAnswerBytes, the answer keeps its
      // status and the body stays at its default.
      if (response.body_failure == TOVALEN_HTTP_OK) {
        answer.body = std::string(response.body.data != nullptr ? response.body.data : "", response.body.size);
      }
      outcome = std::move(answer);
    }
    // Freed on both paths, after everything needed has been copied.
    api_.free_response(&response);
    return outcome;
  }

 private:
  const TovalenHttpApi& api_;
  TovalenHttpClient* client_;
};

class PluginHttpTransport final : public HttpTransport {
 public:
  explicit PluginHttpTransport(const TovalenHttpApi& api) : api_(api) {}

  std::variant<std::unique_ptr<HttpClient>, std::string> open_client(std::chrono::milliseconds timeout) override {
    TovalenHttpText error{nullptr, 0};
    // A negative timeout is clamped to 0 before the unsigned conversion.
    const auto ms = static_cast<std::uint64_t>(timeout.count() < 0 ? 0 : timeout.count());
    TovalenHttpClient* client = api_.client_new(ms, kMaxAnswerBytes, &error);
    std::string description = take_text(api_, error);
    // Falls back to a fixed message when the library gives no description.
    if (client == nullptr) return description.empty() ? std::string("HTTP 客户端创建失败") : description;
    return std::unique_ptr<HttpClient>(std::make_unique<PluginHttpClient>(api_, client));
  }

 private:
  const TovalenHttpApi& api_;
};

CoreError unavailable(std::string_view file_name, const std::string& why) {
  return internal_error("network_setup_failed", "HTTP 组件 " + std::string(file_name) + " 无法加载：" + why);
}

}  // namespace

Result<std::unique_ptr<HttpTransport>> load_plugin_http_transport(std::string_view file_name) {
  const platform::PluginEntry entry = platform::load_plugin_entry(file_name, TOVALEN_HTTP_PLUGIN_ENTRY);
  if (entry.address == nullptr) return unavailable(file_name, entry.error);
  const auto get_api = reinterpret_cast<TovalenHttpEntry>(entry.address);
  const TovalenHttpApi* api = get_api();
  // The version is checked before any other field of the table is used.
  if (api == nullptr || api->abi_version != TOVALEN_HTTP_ABI_VERSION) {
    return unavailable(file_name, "接口版本不符（需要 " + std::to_string(TOVALEN_HTTP_ABI_VERSION) + "）");
  }
  TovalenHttpText error{nullptr, 0};
  if (api->global_init(&error) != 0) return unavailable(file_name, take_text(*api, error));
  // Success may still have filled the error text; it is released and discarded.
  take_text(*api, error);
  return std::unique_ptr<HttpTransport>(std::make_unique<PluginHttpTransport>(*api));
}

Result<HttpTransport*> plugin_http_transport() {
  // A function-local static: the load runs once, and a failure is kept too, so later calls return
  // the same error without retrying.
  static const Result<std::unique_ptr<HttpTransport>> loaded = load_plugin_http_transport(TOVALEN_HTTP_PLUGIN_FILE);
  if (!loaded) return loaded.error();
  return loaded.value().get();
}

}  // namespace tovalen

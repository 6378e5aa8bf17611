// The HTTP client library: libcurl behind the C table of review/http_plugin_abi.h.
// Loaded by the core only when a review sends something; nothing else in the program links
// libcurl or its TLS stack.

#include <curl/curl.h>
#include <malloc.h>
#include <string.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <string_view>

#include "review/http_plugin_abi.h"

struct TovalenHttpClient {
  CURL* handle = nullptr;
  std::uint64_t timeout_ms = 0;
  std::uint64_t max_body_bytes = 0;
};

namespace {

TovalenHttpText make_text(std::string_view text) {
  if (text.empty()) return {nullptr, 0};
  char* copy = static_cast<char*>(std::malloc(text.size()));
  if (copy == nullptr) return {nullptr, 0};
  std::memcpy(copy, text.data(), text.size());
  return {copy, text.size()};
}

void free_text(TovalenHttpText* text) {
  if (text == nullptr) return;
  std::free(text->data);
  *text = {nullptr, 0};
}

// What one transfer collects. Headers are those of the last response seen: a proxy's answer
// to CONNECT and interim 1xx answers come first and are dropped when the next status line
// arrives.
struct Transfer {
  std::uint64_t max_body_bytes = 0;
  bool headers_complete = false;  // a final (non-1xx) response's header block has ended
  bool interim = false;
  bool has_retry_after = false;
  std::string retry_after;
  std::string body;
  bool too_large = false;
};

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

bool is_named(std::string_view line, std::string_view name) {
  if (line.size() <= name.size() || line[name.size()] != ':') return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char a = line[i] >= 'A' && line[i] <= 'Z' ? static_cast<char>(line[i] + 32) : line[i];
    if (a != name[i]) return false;
  }
  return true;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new response begins: forget the headers of any earlier one.
    t->headers_complete = false;
    t->has_retry_after = false;
    t->retry_after.clear();
    const std::size_t space = line.find(' ');
    t->interim = space != std::string_view::npos && space + 1 < line.size() && line[space + 1] == '1';
  } else if (line == "\r\n" || line == "\n") {
    if (!t->interim) t->headers_complete = true;
  } else if (!t->has_retry_after && is_named(line, "retry-after")) {
    t->has_retry_after = true;
    t->retry_after = std::string(trim_blanks(line.substr(std::strlen("retry-after:"))));
  }
  return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (t->body.size() + n > t->max_body_bytes) {
    t->too_large = true;
    return 0;  // aborts the transfer
  }
  try {
    t->body.append(data, n);
  } catch (...) {
    t->too_large = true;
    return 0;
  }
  return n;
}

int failure_class(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return TOVALEN_HTTP_OK;
    case CURLE_OPERATION_TIMEDOUT:
      return TOVALEN_HTTP_TIMEOUT;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
      return TOVALEN_HTTP_CONNECT;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
      return TOVALEN_HTTP_TLS;
    default:
      return TOVALEN_HTTP_OTHER;
  }
}

std::string describe(CURLcode code, const char* detail) {
  std::string out = curl_easy_strerror(code);
  if (detail != nullptr && detail[0] != '\0') {
    out += ": ";
    out += trim_blanks(detail);
  }
  return out;
}

// libcurl's own memory is wiped before it is given back: the request head it builds and the
// header list it copies hold the Authorization header, which would otherwise stay behind in
// freed memory.
void wiping_free(void* block) {
  if (block == nullptr) return;
  explicit_bzero(block, malloc_usable_size(block));
  std::free(block);
}

void* wiping_realloc(void* block, size_t size) {
  if (block == nullptr) return std::malloc(size);
  const size_t held = malloc_usable_size(block);
  if (size <= held) return block;
  void* moved = std::malloc(size);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, block, held);
  wiping_free(block);
  return moved;
}

void* plain_malloc(size_t size) { return std::malloc(size); }
char* plain_strdup(const char* text) { return ::strdup(text); }
void* plain_calloc(size_t count, size_t size) { return std::calloc(count, size); }

int global_init(TovalenHttpText* error) {
  static std::once_flag once;
  static CURLcode result = CURLE_OK;
  std::call_once(once, [] {
    result = curl_global_init_mem(CURL_GLOBAL_DEFAULT, plain_malloc, wiping_free, wiping_realloc, plain_strdup,
                                  plain_calloc);
  });
  if (result != CURLE_OK) {
    if (error != nullptr) *error = make_text(describe(result, nullptr));
    return 1;
  }
  return 0;
}

// The options every POST of a client shares.
CURLcode configure(TovalenHttpClient& client) {
  CURL* h = client.handle;
  const auto timeout = client.timeout_ms > static_cast<std::uint64_t>(std::numeric_limits<long>::max())
                           ? std::numeric_limits<long>::max()
                           : static_cast<long>(client.timeout_ms);
  CURLcode rc = CURLE_OK;
  auto set = [&](CURLoption option, auto value) {
    if (rc == CURLE_OK) rc = curl_easy_setopt(h, option, value);
  };
  set(CURLOPT_NOSIGNAL, 1L);  // worker threads: no signals for name-resolution time-outs
  set(CURLOPT_TIMEOUT_MS, timeout);
  set(CURLOPT_FOLLOWLOCATION, 0L);
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  // HTTP/2 would hand the headers, the key among them, to nghttp2, whose copies are freed
  // without being wiped; one request per connection gains nothing from it.
  set(CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  // A proxy's answer to CONNECT is not the service's answer.
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  return rc;
}

TovalenHttpClient* client_new(uint64_t timeout_ms, uint64_t max_body_bytes, TovalenHttpText* error) {
  auto* client = new (std::nothrow) TovalenHttpClient;
  if (client == nullptr) {
    if (error != nullptr) *error = make_text("out of memory");
    return nullptr;
  }
  client->timeout_ms = timeout_ms;
  client->max_body_bytes = max_body_bytes;
  client->handle = curl_easy_init();
  if (client->handle == nullptr) {
    if (error != nullptr) *error = make_text("curl_easy_init failed");
    delete client;
    return nullptr;
  }
  if (const CURLcode rc = configure(*client); rc != CURLE_OK) {
    if (error != nullptr) *error = make_text(describe(rc, nullptr));
    curl_easy_cleanup(client->handle);
    delete client;
    return nullptr;
  }
  return client;
}

void client_free(TovalenHttpClient* client) {
  if (client == nullptr) return;
  curl_easy_cleanup(client->handle);
  delete client;
}

void post_into(TovalenHttpClient& client, const TovalenHttpRequest& request, TovalenHttpResponse& response) {
  CURL* h = client.handle;
  Transfer transfer;
  transfer.max_body_bytes = client.max_body_bytes;
  char detail[CURL_ERROR_SIZE] = {0};

  curl_slist* headers = nullptr;
  bool headers_ok = true;
  for (size_t i = 0; i < request.header_count && headers_ok; ++i) {
    curl_slist* next = curl_slist_append(headers, request.headers[i]);
    headers_ok = next != nullptr;
    if (headers_ok) headers = next;
  }
  // No "Expect: 100-continue" round trip before larger bodies.
  if (headers_ok) {
    curl_slist* next = curl_slist_append(headers, "Expect:");
    headers_ok = next != nullptr;
    if (headers_ok) headers = next;
  }

  CURLcode rc = headers_ok ? CURLE_OK : CURLE_OUT_OF_MEMORY;
  auto set = [&](CURLoption option, auto value) {
    if (rc == CURLE_OK) rc = curl_easy_setopt(h, option, value);
  };
  set(CURLOPT_ERRORBUFFER, detail);
  set(CURLOPT_URL, request.url);
  set(CURLOPT_POST, 1L);
  set(CURLOPT_POSTFIELDS, request.body);
  set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body_size));
  set(CURLOPT_HTTPHEADER, headers);
  set(CURLOPT_HEADERFUNCTION, &on_header);
  set(CURLOPT_HEADERDATA, &transfer);
  set(CURLOPT_WRITEFUNCTION, &on_body);
  set(CURLOPT_WRITEDATA, &transfer);
  // An empty list keeps the environment's proxy settings; "*" sends every request directly.
  set(CURLOPT_NOPROXY, request.bypass_proxy != 0 ? "*" : nullptr);
  if (rc == CURLE_OK) rc = curl_easy_perform(h);

  if (transfer.headers_complete) {
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    response.failure = TOVALEN_HTTP_OK;
    response.status = status;
    response.has_retry_after = transfer.has_retry_after ? 1 : 0;
    response.retry_after = make_text(transfer.retry_after);
    if (rc == CURLE_OK) {
      response.body = make_text(transfer.body);
      const bool copied = transfer.body.empty() || response.body.data != nullptr;
      response.body_failure = copied ? TOVALEN_HTTP_OK : TOVALEN_HTTP_OTHER;
    } else {
      response.body_failure = transfer.too_large ? TOVALEN_HTTP_TOO_LARGE : failure_class(rc);
      if (response.body_failure == TOVALEN_HTTP_OK) response.body_failure = TOVALEN_HTTP_OTHER;
      response.error = make_text(transfer.too_large ? std::string("answer body too large") : describe(rc, detail));
    }
  } else {
    response.failure = failure_class(rc);
    if (response.failure == TOVALEN_HTTP_OK) response.failure = TOVALEN_HTTP_OTHER;  // ended without headers
    response.error = make_text(describe(rc == CURLE_OK ? CURLE_GOT_NOTHING : rc, detail));
  }

  // The handle outlives this request: leave it pointing at nothing of ours.
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, nullptr);
  curl_slist_free_all(headers);
}

void post(TovalenHttpClient* client, const TovalenHttpRequest* request, TovalenHttpResponse* response) {
  if (response == nullptr) return;
  *response = TovalenHttpResponse{};
  if (client == nullptr || request == nullptr) {
    response->failure = TOVALEN_HTTP_OTHER;
    response->error = make_text("no client or request");
    return;
  }
  try {
    post_into(*client, *request, *response);
  } catch (...) {
    response->failure = TOVALEN_HTTP_OTHER;
    response->error = make_text("out of memory");
  }
}

void free_response(TovalenHttpResponse* response) {
  if (response == nullptr) return;
  free_text(&response->error);
  free_text(&response->retry_after);
  free_text(&response->body);
  *response = TovalenHttpResponse{};
}

const TovalenHttpApi kApi = {
    TOVALEN_HTTP_ABI_VERSION, &global_init, &client_new, &post, &free_response, &free_text, &client_free,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const TovalenHttpApi* tovalen_http_plugin_v1(void) { return &kApi; }

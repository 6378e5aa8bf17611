#include "page_call.h"

#include <memory>

namespace tovalen::webview {
namespace {

struct PendingAnswer {
  TovalenPageCall* call;
  CallAnswer answer;
};

gboolean finish_pending(gpointer data) {
  auto* pending = static_cast<PendingAnswer*>(data);
  finish_request(pending->call->request, ipc_answer_response(pending->answer));
  return G_SOURCE_REMOVE;
}

void release_pending(gpointer data) {
  std::unique_ptr<PendingAnswer> pending(static_cast<PendingAnswer*>(data));
  g_object_unref(pending->call->request);
  delete pending->call;
}

}  // namespace

void finish_request(WebKitURISchemeRequest* request, const ServedResponse& response) {
  GBytes* bytes = g_bytes_new(response.body.data(), response.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(stream, static_cast<gint64>(response.body.size()));
  webkit_uri_scheme_response_set_status(answer, static_cast<guint>(response.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The headers given replace the response's own, so the content type is among them too.
  for (const auto& [name, value] : response.headers) {
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
      webkit_uri_scheme_response_set_content_type(answer, value.c_str());
    }
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(answer, headers);
  webkit_uri_scheme_request_finish_with_response(request, answer);
  g_object_unref(answer);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

TovalenPageCall* new_page_call(WebKitURISchemeRequest* request) {
  return new TovalenPageCall{static_cast<WebKitURISchemeRequest*>(g_object_ref(request))};
}

void answer_page_call(TovalenPageCall* call, CallAnswer answer) {
  // The host answers tovalen_call from its worker threads; WebKit is used on the main loop only.
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, finish_pending, new PendingAnswer{call, std::move(answer)},
                             release_pending);
}

}  // namespace tovalen::webview

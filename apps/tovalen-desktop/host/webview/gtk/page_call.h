// Finishing the web view's requests of the local origins, and the page calls that wait for
// the host's answer.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "ipc_request.h"
#include "page_serving.h"

// One page call waiting for its answer (the ABI's opaque type).
struct TovalenPageCall {
  WebKitURISchemeRequest* request;  // a reference of our own
  WebKitWebView* view;              // the page that called (a reference of our own)
  // The ticket under which the page's bridge takes the answer as a memory file; none when it
  // cannot take one.
  std::optional<std::string> answer_ticket;
};

namespace tovalen::webview {

// Main thread only. The body is handed to the web view without a copy.
void finish_request(WebKitURISchemeRequest* request, ServedResponse response);

TovalenPageCall* new_page_call(WebKitURISchemeRequest* request, WebKitWebView* view,
                               std::optional<std::string> answer_ticket);

// Any thread: the request is finished on the main loop (at once when called there) and the
// call is released. A shared answer goes to the page's process as its memory file under the
// call's ticket when the page takes such answers; otherwise the request's body is read from
// the file's pages.
void answer_page_call(TovalenPageCall* call, CallAnswer answer);

}  // namespace tovalen::webview

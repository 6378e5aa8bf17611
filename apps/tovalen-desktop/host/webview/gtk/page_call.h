// Finishing the web view's requests of the local origins, and the page calls that wait for
// the host's answer.
#pragma once

#include <webkit2/webkit2.h>

#include "ipc_request.h"
#include "page_serving.h"

// One page call waiting for its answer (the ABI's opaque type).
struct TovalenPageCall {
  WebKitURISchemeRequest* request;  // a reference of our own
};

namespace tovalen::webview {

// Main thread only.
void finish_request(WebKitURISchemeRequest* request, const ServedResponse& response);

TovalenPageCall* new_page_call(WebKitURISchemeRequest* request);

// Any thread: the request is finished on the main loop (at once when called there) and the
// call is released.
void answer_page_call(TovalenPageCall* call, CallAnswer answer);

}  // namespace tovalen::webview

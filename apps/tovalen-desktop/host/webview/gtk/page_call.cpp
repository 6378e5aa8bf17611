/*
 * Finishes the web view's requests for the local origins and the page calls the host answers.
 * answer_page_call may run on any thread: it hands a PendingAnswer to the default main context,
 * where finish_answer chooses the reply. A plain answer becomes the body from ipc_answer_response.
 * A shared file is either sent to the page's process as a descriptor, with only a ticket response,
 * or mapped read-only and served as the body. Each body is a GBytes whose free function owns its
 * memory (a heap string or a mapping), so finish_with_bytes passes it on without a copy.
 */
#include "page_call.h"

#include <gio/gunixfdlist.h>
#include <sys/mman.h>

#include <memory>
#include <utility>

#include "shared_answer_protocol.h"

namespace tovalen::webview {
namespace {

// Carries one answer into the main loop; finish_pending uses it and release_pending frees it with
// the call.
struct PendingAnswer {
  TovalenPageCall* call;
  CallAnswer answer;
};

// The GBytes free function gets a single pointer, so the address and length that munmap needs
// travel together here.
struct Mapping {
  void* address;
  std::size_t size;
};

void unmap(gpointer data) {
  std::unique_ptr<Mapping> mapping(static_cast<Mapping*>(data));
  ::munmap(mapping->address, mapping->size);
}

void delete_text(gpointer data) { delete static_cast<std::string*>(data); }

// The string is moved to the heap so the GBytes can point at its buffer; delete_text frees it when
// the last reference goes.
GBytes* bytes_of(std::string body) {
  auto* owned = new std::string(std::move(body));
  return g_bytes_new_with_free_func(owned->data(), owned->size(), delete_text, owned);
}

// The file's pages as the response body (when the page cannot take the file itself).
GBytes* bytes_of(const SharedFile& file) {
  // mmap refuses a zero length, so an empty file gets an empty body without mapping.
  if (file.size() == 0) return g_bytes_new(nullptr, 0);
  void* address = ::mmap(nullptr, file.size(), PROT_READ, MAP_SHARED, file.fd(), 0);
  // Returns null; finish_answer turns that into a rejection.
  if (address == MAP_FAILED) return nullptr;
  return g_bytes_new_with_free_func(address, file.size(), unmap, new Mapping{address, file.size()});
}

void finish_with_bytes(WebKitURISchemeRequest* request, int status,
                       const std::vector<std::pair<std::string, std::string>>& headers, GBytes* bytes) {
  // The stream takes its own reference to the bytes, so the unref at the end drops only this
  // function's.
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* answer =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(answer, static_cast<guint>(status), nullptr);
  SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The headers given replace the response's own, so the content type is among them too.
  for (const auto& [name, value] : headers) {
    // Header names are matched ignoring case, so "content-type" also sets the response's content
    // type.
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
      webkit_uri_scheme_response_set_content_type(answer, value.c_str());
    }
    soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(answer, soup_headers);
  webkit_uri_scheme_request_finish_with_response(request, answer);
  g_object_unref(answer);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Sends the file to the page's process under the call's ticket (the file is handed over).
void send_to_page(WebKitWebView* view, SharedFile& file, const std::string& ticket) {
  const int fd = file.fd();
  GUnixFDList* fds = g_unix_fd_list_new_from_array(&fd, 1);  // takes the descriptor
  // The list now owns the descriptor, so the file gives it up.
  file.release();
  GVariant* parameters = g_variant_new(shared_answer::kMessageFormat, ticket.c_str(), 0);
  WebKitUserMessage* message = webkit_user_message_new_with_fd_list(shared_answer::kMessageName, parameters, fds);
  g_object_unref(fds);
  // No completion callback: nothing waits for the page to receive the message.
  webkit_web_view_send_message_to_page(view, message, nullptr, nullptr, nullptr);
}

void finish_answer(TovalenPageCall& call, CallAnswer& answer) {
  // With no shared file, the answer's data goes straight into the response body.
  if (!answer.shared) return finish_request(call.request, ipc_answer_response(std::move(answer)));
  // Read before send_to_page hands the file over; the ticket response reports this size.
  const std::size_t size = answer.shared.size();
  if (call.answer_ticket) {
    send_to_page(call.view, answer.shared, *call.answer_ticket);
    return finish_request(call.request, shared_answer_ticket_response(*call.answer_ticket, answer.kind, size));
  }
  // Status and headers are built from an answer of the same kind with no data, and the body is
  // taken from the file's pages.
  ServedResponse response = ipc_answer_response(CallAnswer{answer.kind, {}, {}});
  GBytes* bytes = bytes_of(answer.shared);
  // A failed mapping is answered as a rejection with "out of memory".
  if (bytes == nullptr) return finish_request(call.request, ipc_answer_response(CallAnswer{CallAnswer::Reject, "out of memory", {}}));
  finish_with_bytes(call.request, response.status, response.headers, bytes);
}

gboolean finish_pending(gpointer data) {
  auto* pending = static_cast<PendingAnswer*>(data);
  finish_answer(*pending->call, pending->answer);
  // Runs once; GLib then calls release_pending.
  return G_SOURCE_REMOVE;
}

void release_pending(gpointer data) {
  std::unique_ptr<PendingAnswer> pending(static_cast<PendingAnswer*>(data));
  g_object_unref(pending->call->request);
  g_object_unref(pending->call->view);
  delete pending->call;
}

}  // namespace

void finish_request(WebKitURISchemeRequest* request, ServedResponse response) {
  const int status = response.status;
  finish_with_bytes(request, status, response.headers, bytes_of(std::move(response.body)));
}

TovalenPageCall* new_page_call(WebKitURISchemeRequest* request, WebKitWebView* view,
                               std::optional<std::string> answer_ticket) {
  // The call keeps its own references to the request and the view, so both outlive the wait;
  // release_pending drops them.
  return new TovalenPageCall{static_cast<WebKitURISchemeRequest*>(g_object_ref(request)),
                             static_cast<WebKitWebView*>(g_object_ref(view)), std::move(answer_ticket)};
}

// The call is freed after its answer is sent, so the caller must not touch it after this returns.
void answer_page_call(TovalenPageCall* call, CallAnswer answer) {
  // The host answers tovalen_call from its worker threads; WebKit is used on the main loop only.
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, finish_pending, new PendingAnswer{call, std::move(answer)},
                             release_pending);
}

}  // namespace tovalen::webview

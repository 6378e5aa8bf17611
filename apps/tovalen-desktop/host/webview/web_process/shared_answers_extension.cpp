// Loaded by WebKit into the window's web process (libtovalen_web_process.so): receives the
// sealed memory files of large answers from the window and hands each to the page's bridge as
// an array buffer read straight from the file: the bytes are copied once, into the script's
// own memory (the script engine keeps array buffers inside its own cage and refuses memory
// from elsewhere), instead of travelling through the request a few kilobytes at a time
// (shared_answer_protocol.h). Only the top frame of the page's own origin gets the function
// through which the bridge asks for them; a frame showing a document gets nothing.
//
// A file is accepted only for a ticket that the current document asked for before it sent its
// call, and is handed over as it arrives; anything else is closed at once. So nothing is held
// here for a document that has gone (a reload during a long read) or for a call whose answer
// nobody asked to take, and no answer memory outlives the copy into the page.
//
// Built without the sanitizers of test builds: the web process is WebKit's, not ours.
#include <errno.h>
#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>

#include "origins.h"
#include "shared_answer_protocol.h"

namespace {

namespace protocol = tovalen::webview::shared_answer;

constexpr int kRequiredSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;
// Answers from this size on are copied beside the page's thread.
constexpr std::size_t kReadBesideBytes = std::size_t{1} << 20;

// The bridge asks for the answers of at most this many calls at a time; past it, the oldest
// request is given up (its callback gets null), so a page cannot make us hold callbacks
// without end.
constexpr std::size_t kMaxAsked = 256;

// One call's answer that the current document asked for: its ticket and the bridge's callback.
struct Asked {
  std::string ticket;
  JSCValue* done;
};

// The current document's requests of each page, oldest first.
std::map<guint64, std::deque<Asked>>& pages() {
  static std::map<guint64, std::deque<Asked>> all;
  return all;
}

void forget(std::deque<Asked>& asked) {
  for (Asked& a : asked) g_object_unref(a.done);
  asked.clear();
}

// The request for `ticket`, taken out of `asked`; null when the document asked for none.
JSCValue* take_out(std::deque<Asked>& asked, std::string_view ticket) {
  const auto it = std::find_if(asked.begin(), asked.end(), [&](const Asked& a) { return a.ticket == ticket; });
  if (it == asked.end()) return nullptr;
  JSCValue* done = it->done;
  asked.erase(it);
  return done;
}

// Reads the whole file into `data`.
bool read_all(int fd, char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, data + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// A fresh array buffer's memory is mapped page by page as it is first written; asking for
// large pages first makes that one fault per 2 MiB instead of per 4 KiB, which on a virtual
// machine is most of the cost of a large answer.
void prefer_large_pages(void* data, std::size_t size) {
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t begin = (start + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t end = (start + size) & ~(kLargePage - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// One answer on its way into the page: its file, the array buffer made for it (kept alive
// until handed over) and the bridge's callback.
struct Delivery {
  int fd;
  std::size_t size;
  char* data;
  JSCValue* buffer;
  JSCValue* done;
  bool read;
};

gboolean hand_over(gpointer data) {
  auto* delivery = static_cast<Delivery*>(data);
  JSCContext* context = jsc_value_get_context(delivery->done);
  JSCValue* argument = delivery->read ? static_cast<JSCValue*>(g_object_ref(delivery->buffer)) : jsc_value_new_null(context);
  JSCValue* result = jsc_value_function_call(delivery->done, JSC_TYPE_VALUE, argument, G_TYPE_NONE);
  if (result != nullptr) g_object_unref(result);
  // Outside a call from script nothing clears what `done` threw, and the next answer's buffer
  // would be refused for it.
  jsc_context_clear_exception(context);
  g_object_unref(argument);
  if (delivery->buffer != nullptr) g_object_unref(delivery->buffer);
  g_object_unref(delivery->done);
  delete delivery;
  return G_SOURCE_REMOVE;
}

// The copy runs beside the page's thread, so that the page keeps drawing while a large
// answer comes in; nothing of the script engine is touched there, only the buffer's memory,
// which no script can reach before it is handed over.
gpointer read_beside(gpointer data) {
  auto* delivery = static_cast<Delivery*>(data);
  prefer_large_pages(delivery->data, delivery->size);
  delivery->read = read_all(delivery->fd, delivery->data, delivery->size);
  ::close(delivery->fd);
  g_idle_add_full(G_PRIORITY_DEFAULT, hand_over, delivery, nullptr);
  return nullptr;
}

// A new array buffer of `size` bytes in the callback's context, and its memory; null when the
// engine cannot hold that much.
JSCValue* new_buffer(JSCContext* context, std::size_t size, char*& data) {
  JSCValue* constructor = jsc_context_get_value(context, "ArrayBuffer");
  JSCValue* buffer = jsc_value_constructor_call(constructor, G_TYPE_DOUBLE, static_cast<double>(size), G_TYPE_NONE);
  g_object_unref(constructor);
  gsize length = 0;
  data = buffer != nullptr && jsc_value_is_array_buffer(buffer)
             ? static_cast<char*>(jsc_value_array_buffer_get_data(buffer, &length))
             : nullptr;
  if (jsc_context_get_exception(context) != nullptr || (size > 0 && (data == nullptr || length != size))) {
    jsc_context_clear_exception(context);
    if (buffer != nullptr) g_object_unref(buffer);
    return nullptr;
  }
  return buffer;
}

// Hands the file to `done` as an array buffer of its bytes, or null when it is not a sealed
// memory file or cannot be held.
void deliver(int fd, JSCValue* done) {
  auto* delivery = new Delivery{fd, 0, nullptr, nullptr, static_cast<JSCValue*>(g_object_ref(done)), false};
  struct stat st {};
  const int seals = ::fcntl(fd, F_GET_SEALS);
  if (seals >= 0 && (seals & kRequiredSeals) == kRequiredSeals && ::fstat(fd, &st) == 0) {
    delivery->size = static_cast<std::size_t>(st.st_size);
    delivery->buffer = new_buffer(jsc_value_get_context(done), delivery->size, delivery->data);
  }
  if (delivery->buffer != nullptr && delivery->size >= kReadBesideBytes) {
    // Without a thread (none can be started) the copy is made here, as for a small answer.
    if (GThread* thread = g_thread_try_new("tovalen-answer", read_beside, delivery, nullptr)) {
      g_thread_unref(thread);
      return;
    }
  }
  delivery->read = delivery->buffer != nullptr && read_all(fd, delivery->data, delivery->size);
  ::close(fd);
  hand_over(delivery);
}

// kTakeFunction(ticket, done), called by the bridge before it sends a call with `ticket`: the
// current document asks for that call's answer. done(buffer) follows once the answer's file has
// arrived; done(null) when the file is unusable or the request is given up for a newer one.
// kTakeFunction(ticket, null) withdraws the request: the call was answered through its response.
void take(const char* ticket, JSCValue* done, gpointer page_id) {
  if (ticket == nullptr) return;
  std::deque<Asked>& asked = pages()[GPOINTER_TO_SIZE(page_id)];
  if (JSCValue* earlier = take_out(asked, ticket)) g_object_unref(earlier);
  if (done == nullptr || !jsc_value_is_function(done)) return;
  asked.push_back({ticket, static_cast<JSCValue*>(g_object_ref(done))});
  if (asked.size() > kMaxAsked) {
    // Answered from the main loop, not inside the bridge's own call.
    auto* given_up = new Delivery{-1, 0, nullptr, nullptr, asked.front().done, false};
    asked.pop_front();
    g_idle_add_full(G_PRIORITY_DEFAULT, hand_over, given_up, nullptr);
  }
}

gboolean on_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), protocol::kMessageName) != 0) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  GUnixFDList* fds = webkit_user_message_get_fd_list(message);
  if (parameters == nullptr || fds == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(protocol::kMessageFormat))) {
    return TRUE;
  }
  const char* ticket = nullptr;
  gint32 handle = -1;
  g_variant_get(parameters, protocol::kMessageFormat, &ticket, &handle);
  const int fd = g_unix_fd_list_get(fds, handle, nullptr);
  if (fd >= 0) {
    if (JSCValue* done = take_out(pages()[webkit_web_page_get_id(page)], ticket)) {
      deliver(fd, done);
      g_object_unref(done);
    } else {
      ::close(fd);  // no call of the current document asked for it
    }
  }
  g_free(const_cast<char*>(ticket));
  return TRUE;
}

bool is_page_address(const char* uri) {
  const std::string_view origin = tovalen::webview::kPageOrigin;
  const std::string_view address = uri != nullptr ? uri : "";
  return address.size() > origin.size() && address.starts_with(origin) && address[origin.size()] == '/';
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  const guint64 page_id = webkit_web_page_get_id(page);
  forget(pages()[page_id]);  // a new document: the old one's requests end with it
  if (!is_page_address(webkit_frame_get_uri(frame))) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* function = jsc_value_new_function(context, protocol::kTakeFunction, G_CALLBACK(take),
                                              GSIZE_TO_POINTER(page_id), nullptr, G_TYPE_NONE, 2, G_TYPE_STRING,
                                              JSC_TYPE_VALUE);
  JSCValue* global = jsc_context_get_global_object(context);
  jsc_value_object_define_property_data(global, protocol::kTakeFunction, JSC_VALUE_PROPERTY_CONFIGURABLE, function);
  g_object_unref(global);
  g_object_unref(function);
  g_object_unref(context);
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_message), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
}

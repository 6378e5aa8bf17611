// The window library's C table (desktop_window_abi.h).
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "app_context.h"
#include "asset_table.h"
#include "desktop_app.h"
#include "desktop_window_abi.h"
#include "page_call.h"

// Carries the AppContext across the C table; run takes ownership of it.
struct TovalenAppContext {
  std::unique_ptr<tovalen::webview::AppContext> context;
};

namespace {

using tovalen::webview::CallAnswer;

// Copies the text with its terminating NUL into malloc'd memory for free_text to release. If the
// allocation fails, data is null and size 0. A null out is ignored.
void set_text(TovalenDesktopText* out, const std::string& text) {
  if (out == nullptr) return;
  out->data = static_cast<char*>(std::malloc(text.size() + 1));
  if (out->data == nullptr) {
    out->size = 0;
    return;
  }
  std::memcpy(out->data, text.c_str(), text.size() + 1);
  out->size = text.size();
}

// No exception may leave a noexcept function, so a failure to build is reported as null.
TovalenAppContext* build_app_context() noexcept {
  try {
    return new TovalenAppContext{tovalen::webview::build_app_context(tovalen::webview::embedded_page_assets())};
  } catch (const std::exception&) {
    return nullptr;
  }
}

int run(TovalenAppContext* context, const TovalenDesktopHost* host, TovalenDesktopText* error) noexcept {
  // Ownership is taken first, so the context is freed on every return, including a null host.
  std::unique_ptr<TovalenAppContext> owned(context);
  if (owned == nullptr || host == nullptr) {
    set_text(error, "no application context");
    return 1;
  }
  try {
    std::string problem;
    const int code = tovalen::webview::run_desktop(std::move(owned->context), *host, problem);
    // The problem text is passed back only when run_desktop reports a nonzero code.
    if (code != 0) set_text(error, problem);
    return code;
  } catch (const std::exception& e) {
    set_text(error, e.what());
    return 1;
  }
}

void reply(TovalenPageCall* call, int kind, const char* data, size_t size) noexcept {
  if (call == nullptr) return;
  CallAnswer answer;
  // Any kind other than bytes or reject is treated as JSON.
  answer.kind = kind == TOVALEN_ANSWER_BYTES    ? CallAnswer::Bytes
                : kind == TOVALEN_ANSWER_REJECT ? CallAnswer::Reject
                                                : CallAnswer::Json;
  try {
    // A null data pointer gives an empty answer whatever size is passed.
    answer.data.assign(data != nullptr ? data : "", data != nullptr ? size : 0);
  } catch (const std::exception&) {
    answer = CallAnswer{CallAnswer::Reject, "out of memory", {}};
  }
  tovalen::webview::answer_page_call(call, std::move(answer));
}

void reply_shared(TovalenPageCall* call, int kind, int fd, size_t size) noexcept {
  // Wrapped before the null check, so even an ignored call leaves the descriptor with SharedFile.
  tovalen::webview::SharedFile file(fd, size);
  if (call == nullptr) return;
  CallAnswer answer;
  // A shared answer cannot reject: any kind but bytes is JSON.
  answer.kind = kind == TOVALEN_ANSWER_BYTES ? CallAnswer::Bytes : CallAnswer::Json;
  answer.shared = std::move(file);
  tovalen::webview::answer_page_call(call, std::move(answer));
}

void free_text(TovalenDesktopText* text) noexcept {
  if (text == nullptr) return;
  std::free(text->data);
  text->data = nullptr;
  text->size = 0;
}

// The order must follow TovalenDesktopApi's fields, after the ABI version.
const TovalenDesktopApi kApi{TOVALEN_DESKTOP_ABI_VERSION, build_app_context, run, reply, reply_shared, free_text};

}  // namespace

// Exported unmangled and visible, so a loader can find the table by this name.
extern "C" __attribute__((visibility("default"))) const TovalenDesktopApi* tovalen_desktop_plugin_v1(void) {
  return &kApi;
}

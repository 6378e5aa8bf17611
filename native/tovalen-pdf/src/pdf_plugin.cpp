// The PDF reader library: poppler behind the C table of pdf/pdf_plugin_abi.h.
// Loaded by the core only when a PDF is inspected; nothing else in the program links poppler.

#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include "pdf/pdf_plugin_abi.h"

struct TovalenPdfDocument {
  std::unique_ptr<poppler::document> document;
};

namespace {

constexpr std::size_t kMaxMessages = 8;

// Poppler reports problems through one process-wide callback. While a document is being
// opened, the opening thread collects them to explain a failure; every other message (page
// content errors, threads that are not opening a document) is dropped, so none reaches standard
// error. The collectors are found by thread id rather than kept in thread_local storage: the
// leak checker of sanitized builds crashes at exit on thread_local data of a library opened at
// run time.
std::mutex g_capture_mutex;
std::map<std::thread::id, std::vector<std::string>*> g_captures;  // guarded by g_capture_mutex

// "error: text" or "error (1234): text" -> "text".
std::string_view without_prefix(std::string_view message) {
  if (message.rfind("error", 0) == 0) {
    const std::size_t colon = message.find(": ");
    if (colon != std::string_view::npos) message.remove_prefix(colon + 2);
  }
  return message;
}

void on_poppler_message(const std::string& message, void*) {
  try {
    const std::lock_guard<std::mutex> lock(g_capture_mutex);
    const auto found = g_captures.find(std::this_thread::get_id());
    if (found == g_captures.end() || found->second->size() >= kMaxMessages) return;
    std::vector<std::string>* messages = found->second;
    std::string text(without_prefix(message));
    for (const std::string& seen : *messages) {
      if (seen == text) return;
    }
    messages->push_back(std::move(text));
  } catch (...) {
    // Out of memory while keeping a diagnostic: the diagnostic is simply lost.
  }
}

struct MessageCapture {
  std::vector<std::string> messages;
  MessageCapture() {
    const std::lock_guard<std::mutex> lock(g_capture_mutex);
    g_captures[std::this_thread::get_id()] = &messages;
  }
  ~MessageCapture() {
    const std::lock_guard<std::mutex> lock(g_capture_mutex);
    g_captures.erase(std::this_thread::get_id());
  }
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;

  std::string joined() const {
    std::string out;
    for (const std::string& m : messages) {
      if (!out.empty()) out += "; ";
      out += m;
    }
    return out;
  }
};

// Copies bytes into a malloc'd text the caller releases with free_text; empty on failure.
TovalenPdfText make_text(const char* data, std::size_t size) {
  if (size == 0) return {nullptr, 0};
  char* copy = static_cast<char*>(std::malloc(size));
  if (copy == nullptr) return {nullptr, 0};
  std::memcpy(copy, data, size);
  return {copy, size};
}

TovalenPdfText make_text(std::string_view text) { return make_text(text.data(), text.size()); }

bool readable(const TovalenPdfDocument* document) {
  // Poppler crashes when the pages of a locked document are asked for.
  return document != nullptr && document->document && !document->document->is_locked();
}

TovalenPdfDocument* open_document(const char* data, std::size_t size, TovalenPdfText* error) {
  if (error != nullptr) *error = {nullptr, 0};
  try {
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
      if (error != nullptr) *error = make_text("the file is larger than the 2 GiB the PDF parser can read");
      return nullptr;
    }
    MessageCapture capture;
    std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(data, static_cast<int>(size)));
    if (!document) {
      if (error != nullptr) *error = make_text(capture.joined());
      return nullptr;
    }
    return new TovalenPdfDocument{std::move(document)};
  } catch (...) {
    if (error != nullptr) *error = make_text("the PDF parser failed unexpectedly");
    return nullptr;
  }
}

int is_locked(const TovalenPdfDocument* document) {
  try {
    return document != nullptr && document->document && document->document->is_locked() ? 1 : 0;
  } catch (...) {
    return 1;
  }
}

int page_count(const TovalenPdfDocument* document) {
  try {
    if (!readable(document)) return 0;
    const int pages = document->document->pages();
    return pages < 0 ? 0 : pages;
  } catch (...) {
    return 0;
  }
}

int page_text(const TovalenPdfDocument* document, int index, TovalenPdfText* text) {
  if (text == nullptr) return 1;
  *text = {nullptr, 0};
  try {
    if (!readable(document) || index < 0 || index >= document->document->pages()) return 1;
    std::unique_ptr<poppler::page> page(document->document->create_page(index));
    if (!page) return 1;
    // Reading order without physical layout: what pdftotext gives by default.
    const poppler::byte_array utf8 =
        page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8();
    if (utf8.empty()) return 0;
    *text = make_text(utf8.data(), utf8.size());
    return text->data == nullptr ? 1 : 0;
  } catch (...) {
    std::free(text->data);
    *text = {nullptr, 0};
    return 1;
  }
}

void free_text(TovalenPdfText* text) {
  if (text == nullptr) return;
  std::free(text->data);
  *text = {nullptr, 0};
}

void close_document(TovalenPdfDocument* document) { delete document; }

const TovalenPdfApi kApi = {
    TOVALEN_PDF_ABI_VERSION, &open_document, &is_locked, &page_count, &page_text, &free_text, &close_document,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const TovalenPdfApi* tovalen_pdf_plugin_v1(void) {
  // Installed once, before the first document is opened.
  static const bool quiet = (poppler::set_debug_error_function(&on_poppler_message, nullptr), true);
  (void)quiet;
  return &kApi;
}

// The PDF reader library: poppler's parser and text device behind the C table of
// pdf/pdf_plugin_abi.h.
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

#include <ErrorCodes.h>
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <Stream.h>
#include <TextOutputDev.h>

#include "pdf/pdf_plugin_abi.h"

struct TovalenPdfDocument {
  std::unique_ptr<PDFDoc> document;
  bool locked = false;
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

void on_poppler_message(ErrorCategory, Goffset, const char* message) {
  try {
    const std::lock_guard<std::mutex> lock(g_capture_mutex);
    const auto found = g_captures.find(std::this_thread::get_id());
    if (found == g_captures.end() || found->second->size() >= kMaxMessages || message == nullptr) return;
    std::vector<std::string>* messages = found->second;
    std::string text(message);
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
  return document != nullptr && document->document && !document->locked;
}

// Collects what the text device writes out for a page.
void append_to_string(void* stream, const char* text, int length) {
  if (length > 0) static_cast<std::string*>(stream)->append(text, static_cast<std::size_t>(length));
}

TovalenPdfDocument* open_document(const char* data, std::size_t size, TovalenPdfText* error) {
  if (error != nullptr) *error = {nullptr, 0};
  try {
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
      if (error != nullptr) *error = make_text("the file is larger than the 2 GiB the PDF parser can read");
      return nullptr;
    }
    MessageCapture capture;
    // The stream reads the caller's bytes in place; the document owns the stream.
    auto* stream = new MemStream(data, 0, static_cast<Goffset>(size), Object(objNull));
    auto document = std::make_unique<PDFDoc>(stream);
    // A document that needs a password is kept, locked, so that the caller can tell why.
    const bool locked = !document->isOk() && document->getErrorCode() == errEncrypted;
    if (!document->isOk() && !locked) {
      if (error != nullptr) *error = make_text(capture.joined());
      return nullptr;
    }
    return new TovalenPdfDocument{std::move(document), locked};
  } catch (...) {
    if (error != nullptr) *error = make_text("the PDF parser failed unexpectedly");
    return nullptr;
  }
}

int is_locked(const TovalenPdfDocument* document) {
  try {
    return document != nullptr && document->document && document->locked ? 1 : 0;
  } catch (...) {
    return 1;
  }
}

int page_count(const TovalenPdfDocument* document) {
  try {
    if (!readable(document)) return 0;
    const int pages = document->document->getNumPages();
    return pages < 0 ? 0 : pages;
  } catch (...) {
    return 0;
  }
}

int page_text(const TovalenPdfDocument* document, int index, TovalenPdfText* text) {
  if (text == nullptr) return 1;
  *text = {nullptr, 0};
  try {
    if (!readable(document) || index < 0 || index >= document->document->getNumPages()) return 1;
    // What pdftotext writes for the page by default: reading order without physical layout,
    // over the whole media box (text outside the crop box, such as line numbers in a margin
    // that the crop box cuts off, is kept), no page-break character.
    std::string utf8;
    TextOutputDev device(&append_to_string, &utf8, false, 0, false, false);
    if (!device.isOk()) return 1;
    device.setTextEOL(eolUnix);
    device.setTextPageBreaks(false);
    document->document->displayPage(&device, index + 1, 72, 72, 0, true, false, false);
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
  // Set up once, before the first document is opened: the parser's settings, and its
  // messages routed to the collectors. Its character data (the CMaps and CID to Unicode tables
  // of CJK fonts, read when a font first needs them) comes from the one folder the confined
  // reader may read (reader/reader_confinement.h).
  static const bool ready = [] {
    if (!globalParams) globalParams = std::make_unique<GlobalParams>(TOVALEN_POPPLER_DATADIR);
    globalParams->setErrQuiet(false);
    setErrorCallback(&on_poppler_message);
    return true;
  }();
  (void)ready;
  return &kApi;
}

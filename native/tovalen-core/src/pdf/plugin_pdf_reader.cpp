/*
 * Adapts the parser library's C function table to PdfReader and PdfDocument.
 * load_plugin_pdf_reader opens the library, calls its entry, checks the interface version and
 * wraps the table. load opens a document and wraps it so that destruction closes it. Page numbers
 * from 1 become the table's indices from 0. Every text the library hands out is copied and freed
 * through take_text.
 */
#include "pdf/plugin_pdf_reader.h"

#include <limits>
#include <string>
#include <utility>

#include "pdf/pdf_plugin_abi.h"
#include "platform/plugin.h"

namespace tovalen {
namespace {

constexpr std::string_view kLockedDescription = "文件设有打开密码，无法读取其中的文本";

// Moves a text handed out by the library into a string and releases the library's copy.
std::string take_text(const TovalenPdfApi& api, TovalenPdfText& text) {
  std::string out;
  // The copy takes exactly size bytes, since no terminator is promised. free_text runs even when
  // data is null, because the interface declares it safe on an empty text.
  if (text.data != nullptr) out.assign(text.data, text.size);
  api.free_text(&text);
  return out;
}

class PluginPdfDocument final : public PdfDocument {
 public:
  PluginPdfDocument(const TovalenPdfApi& api, TovalenPdfDocument* document) : api_(api), document_(document) {}
  ~PluginPdfDocument() override { api_.close(document_); }
  PluginPdfDocument(const PluginPdfDocument&) = delete;
  PluginPdfDocument& operator=(const PluginPdfDocument&) = delete;

  std::size_t page_count() const override {
    const int pages = api_.page_count(document_);
    // A negative count from the library becomes zero pages.
    return pages > 0 ? static_cast<std::size_t>(pages) : 0;
  }

  std::optional<std::string> page_text(std::size_t number) const override {
    // Page 0, or a number too large for the int index, reads as unreadable instead of wrapping;
    // page 1 becomes index 0.
    if (number == 0 || number > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
    TovalenPdfText text{nullptr, 0};
    const int failed = api_.page_text(document_, static_cast<int>(number - 1), &text);
    // The text is taken before the failure check, so whatever the library set is freed on both
    // paths.
    std::string out = take_text(api_, text);
    if (failed != 0) return std::nullopt;
    return out;
  }

 private:
  const TovalenPdfApi& api_;
  TovalenPdfDocument* document_;
};

class PluginPdfReader final : public PdfReader {
 public:
  explicit PluginPdfReader(const TovalenPdfApi& api) : api_(api) {}

  PdfLoad load(std::string_view bytes) const override {
    TovalenPdfText error{nullptr, 0};
    TovalenPdfDocument* document = api_.open(bytes.data(), bytes.size(), &error);
    std::string description = take_text(api_, error);
    if (document == nullptr) return PdfLoad{nullptr, std::move(description)};
    // The document is wrapped before the lock check, so returning the locked failure destroys the
    // wrapper, and the wrapper closes the document.
    auto wrapped = std::make_unique<PluginPdfDocument>(api_, document);
    if (api_.is_locked(document) != 0) return PdfLoad{nullptr, std::string(kLockedDescription)};
    return PdfLoad{std::move(wrapped), {}};
  }

 private:
  const TovalenPdfApi& api_;
};

}  // namespace

CoreError pdf_reader_unavailable(std::string_view file, const std::string& why) {
  return internal_error("pdf_reader_unavailable", "PDF 读取组件 " + std::string(file) + " 无法加载：" + why);
}

Result<std::unique_ptr<PdfReader>> load_plugin_pdf_reader(std::string_view file_name) {
  const platform::PluginEntry entry = platform::load_plugin_entry(file_name, TOVALEN_PDF_PLUGIN_ENTRY);
  if (entry.address == nullptr) return pdf_reader_unavailable(file_name, entry.error);
  const auto get_api = reinterpret_cast<TovalenPdfEntry>(entry.address);
  const TovalenPdfApi* api = get_api();
  // A null table, or one with another version, is refused before any of its function pointers is
  // called.
  if (api == nullptr || api->abi_version != TOVALEN_PDF_ABI_VERSION) {
    return pdf_reader_unavailable(file_name, "接口版本不符（需要 " + std::to_string(TOVALEN_PDF_ABI_VERSION) + "）");
  }
  return std::unique_ptr<PdfReader>(std::make_unique<PluginPdfReader>(*api));
}

}  // namespace tovalen

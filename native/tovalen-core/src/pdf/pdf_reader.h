// What the PDF snapshot asks of a PDF reader: parse bytes, count pages, give a page's text.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tovalen {

class PdfDocument {
 public:
  virtual ~PdfDocument() = default;

  // Pages in page-tree order, numbered from 1.
  virtual std::size_t page_count() const = 0;

  // The text of page `number` (1 to page_count) as the reader gives it: UTF-8, possibly with
  // NUL characters and surrounding white space. None when that page cannot be read.
  virtual std::optional<std::string> page_text(std::size_t number) const = 0;
};

struct PdfLoad {
  std::unique_ptr<PdfDocument> document;  // null when the bytes are not a readable PDF
  std::string error;                      // then the reader's description; may be empty
};

class PdfReader {
 public:
  virtual ~PdfReader() = default;

  // Parses `bytes`, which must stay valid and unchanged while the document lives. A document
  // that needs a password to be read is a failure, not a document without text.
  virtual PdfLoad load(std::string_view bytes) const = 0;
};

}  // namespace tovalen

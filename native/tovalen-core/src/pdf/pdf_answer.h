// The parsing child's answer: everything the PDF snapshot will ask of a document, asked in the
// child and sent back through its answer pipe as a series of records (one tag byte, an 8-byte
// little-endian length and that many bytes), so that this process never parses the file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/pdf_reader.h"
#include "platform/limited_child.h"

namespace tovalen {

// In the child: loads `bytes` with `parser` and writes the load's failure, or every page's
// text in page order, then the closing record. 0 when the whole answer was written.
int write_pdf_answer(const PdfReader& parser, std::string_view bytes, platform::ChildOutput& out);

// In the child: the parser library could not be loaded; `message` says why.
int write_reader_unavailable(std::string_view message, platform::ChildOutput& out);

struct PdfAnswer {
  bool complete = false;                   // the closing record came
  std::optional<std::string> unavailable;  // the parser library could not be loaded
  std::optional<std::string> load_error;   // the parser's description of a failed load
  std::vector<std::optional<std::string>> pages;  // none for a page the parser could not read
};

// What the child wrote; reading stops at the closing record or at a record cut short.
PdfAnswer read_pdf_answer(std::string_view bytes);

}  // namespace tovalen

/*
 * Encodes the parsing child's results as a stream of records and decodes them back. Each record is
 * a tag byte, an 8-byte little-endian length and that many bytes. The child writes either a
 * failure or one record per page, then a closing record, and read_pdf_answer rebuilds a PdfAnswer
 * from the stream.
 */
#include "pdf/pdf_answer.h"

#include <cstdint>

namespace tovalen {
namespace {

enum Tag : char {
  kUnavailable = 'X',  // the parser library's loading failed: why
  kLoadFailed = 'E',   // the parser's description
  kPage = 'P',         // one page's text, pages in order
  kUnreadablePage = 'U',
  kDone = 'D',  // the answer is complete
};

// For example, tag 'P' with "abc" gives 12 bytes: 'P', then 03 00 00 00 00 00 00 00, then 'a' 'b'
// 'c'.
std::string record(char tag, std::string_view bytes) {
  std::string out(1, tag);
  const std::uint64_t size = bytes.size();
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((size >> (8 * i)) & 0xFF));
  out.append(bytes);
  return out;
}

}  // namespace

int write_pdf_answer(const PdfReader& parser, std::string_view bytes, platform::ChildOutput& out) {
  PdfLoad loaded = parser.load(bytes);
  // The && stops at the first failed write, so a closing record never follows a failed one; either
  // failure returns 1.
  if (!loaded.document) return out.write(record(kLoadFailed, loaded.error)) && out.write(record(kDone, {})) ? 0 : 1;
  const std::size_t pages = loaded.document->page_count();
  for (std::size_t p = 1; p <= pages; ++p) {
    const std::optional<std::string> text = loaded.document->page_text(p);
    // An unreadable page still gets a record, so each entry in PdfAnswer::pages stays at its
    // page's position.
    if (!out.write(text ? record(kPage, *text) : record(kUnreadablePage, {}))) return 1;
  }
  return out.write(record(kDone, {})) ? 0 : 1;
}

int write_reader_unavailable(std::string_view message, platform::ChildOutput& out) {
  return out.write(record(kUnavailable, message)) && out.write(record(kDone, {})) ? 0 : 1;
}

PdfAnswer read_pdf_answer(std::string_view rest) {
  PdfAnswer answer;
  // Fewer than 9 bytes cannot hold a tag and a length, so a trailing fragment is dropped. Anything
  // after the closing record is ignored.
  while (!answer.complete && rest.size() >= 9) {
    const char tag = rest[0];
    std::uint64_t size = 0;
    for (int i = 0; i < 8; ++i) size |= std::uint64_t{static_cast<unsigned char>(rest[1 + i])} << (8 * i);
    rest.remove_prefix(9);
    // A length beyond what remains means the record was cut short, so complete stays false.
    if (size > rest.size()) break;
    const std::string_view body = rest.substr(0, static_cast<std::size_t>(size));
    rest.remove_prefix(static_cast<std::size_t>(size));
    switch (tag) {
      case kUnavailable: answer.unavailable = std::string(body); break;
      case kLoadFailed: answer.load_error = std::string(body); break;
      case kPage: answer.pages.emplace_back(std::string(body)); break;
      case kUnreadablePage: answer.pages.emplace_back(std::nullopt); break;
      case kDone: answer.complete = true; break;
      // An unknown tag is skipped. Its length was already consumed, so the next record still lines
      // up.
      default: break;
    }
  }
  return answer;
}

}  // namespace tovalen

// A PDF reader that parses in a child process of ours (platform/limited_child.h) through
// another reader, normally the parser library: the child's memory and time are limited, and a
// parser that crashes, runs out of memory or never ends takes only the child with it. The page
// texts come back through a pipe; the document handed to the snapshot holds them already.
#pragma once

#include <chrono>
#include <cstdint>

#include "pdf/pdf_reader.h"

namespace tovalen {

struct PdfParseLimits {
  std::uint64_t memory_bytes = 0;
  std::uint32_t cpu_seconds = 0;
  std::chrono::milliseconds wall{0};
  std::uint64_t text_bytes = 0;  // the page texts handed back, all pages together
};

// 1 GiB of memory beyond the program's own, 30 s of CPU time, 60 s of wall-clock time and
// 1 GiB of page text per document: ten times what the largest honest files need.
PdfParseLimits default_pdf_parse_limits();

class ChildPdfReader final : public PdfReader {
 public:
  ChildPdfReader(const PdfReader& parser, PdfParseLimits limits) : parser_(parser), limits_(limits) {}

  // The parser's load and every page's text, done in the child. A child that is killed for a
  // limit, dies of a signal or ends without its whole answer gives no document and a
  // description saying which (the snapshot reports it as bad_pdf).
  PdfLoad load(std::string_view bytes) const override;

 private:
  const PdfReader& parser_;
  PdfParseLimits limits_;
};

}  // namespace tovalen

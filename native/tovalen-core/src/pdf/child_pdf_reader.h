// A PDF reader that parses in a program of ours started for the purpose (tovalen-pdf-reader,
// platform/limited_child.h), which loads the parser library itself: the child's memory and
// time are limited, and a parser that crashes, runs out of memory or never ends takes only the
// child with it. This process never loads the parser. The page texts come back through the
// child's answer pipe (pdf/pdf_answer.h); the document handed to the snapshot holds them already.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

#include "lib/result.h"
#include "pdf/pdf_reader.h"
#include "platform/limited_child.h"

namespace tovalen {

struct PdfParseLimits {
  std::uint64_t memory_bytes = 0;
  std::uint32_t cpu_seconds = 0;
  std::chrono::milliseconds wall{0};
  std::uint64_t text_bytes = 0;  // the page texts handed back, all pages together
};

// How the parsing child's time grows with the file: a floor that a small file cannot pass
// however much work its streams unpack to, so much more per MiB of input (counted in whole MiB,
// rounded up), so that a large file is not stopped for being large, and a cap that no file
// passes, so that a file padded with junk cannot buy itself minutes of work (0: no cap; a cap
// below the floor leaves the floor).
struct PdfTimeBudget {
  std::uint32_t cpu_floor_seconds = 0;
  std::uint32_t cpu_seconds_per_mib = 0;
  std::uint32_t cpu_cap_seconds = 0;
  std::uint32_t wall_floor_seconds = 0;
  std::uint32_t wall_seconds_per_mib = 0;
  std::uint32_t wall_cap_seconds = 0;
};

// 30 s of CPU time plus 2 s per MiB up to 120 s, and 60 s of wall-clock time plus 4 s per MiB
// up to 240 s. A parse of a page-heavy file takes about 0.2 s of CPU time per MiB, so a genuine
// file stays far below its budget even on a slow or crowded machine, whose CPU accounting may
// charge a process for time it spent waiting; a 300,000-page file of about 100 MiB takes some
// 15 s alone.
inline constexpr PdfTimeBudget kPdfTimeBudget{30, 2, 120, 60, 4, 240};

// The limits for a file of `file_bytes`: 1 GiB of memory beyond what the child holds once set
// up and 1 GiB of page text, and the time `budget` gives it (saturating, never overflowing).
PdfParseLimits pdf_parse_limits(std::uint64_t file_bytes, const PdfTimeBudget& budget = kPdfTimeBudget);

// The program that parses and the parser library it loads from its own folder.
struct PdfReaderProgram {
  std::string path;
  std::string library;  // a bare file name
};

// tovalen-pdf-reader with libtovalen_pdf.so, beside the running executable; internal /
// pdf_reader_unavailable when the executable's folder cannot be found.
Result<PdfReaderProgram> installed_pdf_reader();

class ChildPdfReader final : public PdfReader {
 public:
  ChildPdfReader(PdfReaderProgram program, PdfParseLimits limits)
      : program_(std::move(program)), limits_(limits) {}

  // The parser's load and every page's text, done in the child. A program that cannot be
  // started or cannot load its library is internal / pdf_reader_unavailable; a child that is
  // killed for a limit, dies of a signal or ends without its whole answer gives no document
  // and a description saying which (the snapshot reports it as bad_pdf).
  Result<PdfLoad> parse(std::string_view bytes) const;
  // ...of bytes in a sealed memory file, which the child maps as it is: no copy is made.
  Result<PdfLoad> parse(const platform::SealedBytes& bytes) const;

  // parse(), with its internal failure as the description of a failed load.
  PdfLoad load(std::string_view bytes) const override;

 private:
  platform::ChildLimits child_limits() const;
  Result<PdfLoad> answer_of(platform::ChildOutcome outcome) const;

  PdfReaderProgram program_;
  PdfParseLimits limits_;
};

}  // namespace tovalen

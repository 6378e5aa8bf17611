/*
 * Checks that dispatch_text gives exactly the text of printing dispatch()'s envelope, with the
 * same ok and error, across inspections of every format, failures, other actions and unknown ones.
 * It also checks that with a sink, a large answer leaves in pieces that, joined and followed by
 * the returned text, are the whole answer, while small answers and failures send nothing to the
 * sink.
 */
#include "action/dispatch_text.h"

#include <gtest/gtest.h>

#include "action/dispatch.h"
#include "testing/temp_dir.h"

namespace tovalen {
namespace {

const std::string kOffice = std::string(TOVALEN_SOURCE_DIR) + "/native/tovalen-core/src/inspect/testdata/office/";
const std::string kPdf = std::string(TOVALEN_SOURCE_DIR) + "/native/tovalen-core/src/pdf/testdata/";

// The text is what printing the ordinary envelope gives, whatever the format, the outcome and
// the units' contents (notes, escapes, non-ASCII, no units at all).
TEST(DispatchText, PrintsWhatTheEnvelopeOfDispatchPrints) {
  // The folder holds the files written for the cases that need odd content: quotes, tabs, a
  // backslash, a control byte, CRLF and non-ASCII, plus an empty text. missing.docx is a path
  // below it that is never written.
  testing::TempDir dir;
  const std::vector<std::pair<std::string, json>> calls = {
      {"document.inspect", {{"path", kOffice + "paragraphs.docx"}}},
      {"document.inspect", {{"path", kOffice + "tracked-changes.docx"}}},
      {"document.inspect", {{"path", kOffice + "empty.docx"}}},
      {"document.inspect", {{"path", kOffice + "producer-libreoffice.xlsx"}}},
      {"document.inspect", {{"path", kOffice + "cells.xlsx"}}},  // a sheet with a note
      {"document.inspect", {{"path", kOffice + "no-sheets.xlsx"}}},
      {"document.inspect", {{"path", kOffice + "outline.pptx"}}},
      {"document.inspect", {{"path", kPdf + "five-pages.pdf"}}},
      {"document.inspect", {{"path", dir.write("quotes.md", "# \"标题\"\t\\\n\x01 text\r\n\n段落")}}},
      {"document.inspect", {{"path", dir.write("empty.txt", "")}}},
      {"document.inspect", {{"path", kOffice + "mismatched-tags.docx"}}},  // failure
      {"document.inspect", {{"path", dir / "missing.docx"}}},
      {"document.inspect", json::object()},
      {"document.inspect", {{"path", 7}}},
      {"document.verify", {{"path", kOffice + "paragraphs.docx"}}},
      {"document.formats", json::object()},
      {"no.such.action", json::object()},
  };
  for (const auto& [action, params] : calls) {
    SCOPED_TRACE(action + " " + params.dump());
    const json expected = dispatch(action, params);
    // Called without a sink, so the whole answer must come back in `text`.
    const DispatchText answer = dispatch_text(action, params);
    // The expected side uses the same "{}" fallback that dispatch_text promises when printing
    // fails.
    EXPECT_EQ(answer.text, to_pretty_json(expected).value_or("{}"));
    // Only ok and error are compared, because a successful inspection's envelope keeps "units" as
    // an empty placeholder and differs from dispatch's.
    EXPECT_EQ(answer.envelope.value("ok", json()), expected.value("ok", json()));
    EXPECT_EQ(answer.envelope.value("error", json()), expected.value("error", json()));
  }
}

// With a sink, a large answer leaves in pieces; the pieces and the rest are the same text.
TEST(DispatchText, ALargeAnswerGoesToTheSinkInPieces) {
  testing::TempDir dir;
  std::string lines;
  for (int i = 0; i < 40000; ++i) lines += "Line " + std::to_string(i) + " of a long text, with \"quotes\" and 中文.\n\n";
  const std::vector<json> calls = {{{"path", dir.write("long.md", lines)}}, {{"path", kOffice + "paragraphs.docx"}},
                                   {{"path", dir / "missing.docx"}}};
  for (const json& params : calls) {
    SCOPED_TRACE(params.dump());
    std::vector<std::string> pieces;
    // emplace_back copies each viewed piece into its own string, so the pieces stay valid after
    // the call returns.
    const TextSink sink = [&](std::string_view piece) { pieces.emplace_back(piece); };
    const DispatchText streamed = dispatch_text("document.inspect", params, &sink);
    // The same call without a sink is the reference text.
    const DispatchText whole = dispatch_text("document.inspect", params);
    std::string joined;
    for (const std::string& piece : pieces) joined += piece;
    // The order matters: the pieces first, then the remainder in `text`, with nothing lost or
    // repeated.
    EXPECT_EQ(joined + streamed.text, whole.text);
    EXPECT_EQ(streamed.envelope.value("ok", json()), whole.envelope.value("ok", json()));
    // 4u << 20 is 4 MiB. At about 1 MiB a piece, such an answer yields at least four pieces, and
    // what follows the last one stays under 2 MiB. The small docx and the missing-file failure
    // must reach the sink not at all.
    if (whole.text.size() > (4u << 20)) {
      EXPECT_GE(pieces.size(), 4u);
      EXPECT_LT(streamed.text.size(), 2u << 20);
    } else {
      EXPECT_TRUE(pieces.empty());
    }
  }
}

}  // namespace
}  // namespace tovalen

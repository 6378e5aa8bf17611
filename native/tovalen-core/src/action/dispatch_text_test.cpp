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
    const DispatchText answer = dispatch_text(action, params);
    EXPECT_EQ(answer.text, to_pretty_json(expected).value_or("{}"));
    EXPECT_EQ(answer.envelope.value("ok", json()), expected.value("ok", json()));
    EXPECT_EQ(answer.envelope.value("error", json()), expected.value("error", json()));
  }
}

}  // namespace
}  // namespace tovalen

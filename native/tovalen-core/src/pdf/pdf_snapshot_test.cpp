#include "pdf/pdf_snapshot.h"

#include <gtest/gtest.h>

#include "lib/sha256.h"

namespace tovalen {
namespace {

using namespace std::string_literals;

// A reader that hands out fixed page texts; none stands for a page the reader cannot read.
class FakeReader final : public PdfReader {
 public:
  struct Doc final : PdfDocument {
    std::vector<std::optional<std::string>> pages;
    std::size_t page_count() const override { return pages.size(); }
    std::optional<std::string> page_text(std::size_t number) const override { return pages.at(number - 1); }
  };

  std::vector<std::optional<std::string>> pages;
  bool fails = false;
  std::string error;
  mutable std::string seen;

  PdfLoad load(std::string_view bytes) const override {
    seen = std::string(bytes);
    if (fails) return {nullptr, error};
    auto doc = std::make_unique<Doc>();
    doc->pages = pages;
    return {std::move(doc), {}};
  }
};

TEST(PdfSnapshot, PageTextsAreCleanedAndEmptyPagesNeedOcr) {
  struct Case {
    std::optional<std::string> raw;
    std::string text;
  } cases[] = {
      {"Plain text", "Plain text"},
      {"  \n\tpadded both ends \r\n\f", "padded both ends"},
      {"T\0e\0x\0t\0"s, "Text"},                               // NULs between the letters
      {"\0 \0 inner\0 gap \0"s, "inner gap"},                   // NULs removed before trimming
      {"\u3000全角空格\u00a0\u2003", "全角空格"},                  // Unicode white space at the ends
      {"line one\n\nline two", "line one\n\nline two"},         // inner breaks are kept
      {"bad \xff byte", "bad \xef\xbf\xbd byte"},               // invalid UTF-8 made valid
      {"", ""},                                                 // no text layer
      {" \n\f\0"s, ""},                                         // only white space and NUL
      {std::nullopt, ""},                                       // the page could not be read
  };
  FakeReader reader;
  for (const Case& c : cases) reader.pages.push_back(c.raw);

  auto built = build_pdf_units(reader, "%PDF-bytes");
  ASSERT_TRUE(built) << built.error().message;
  EXPECT_EQ(reader.seen, "%PDF-bytes");
  ASSERT_EQ(built->units.size(), std::size(cases));
  std::uint64_t with_text = 0;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Unit& u = built->units[i];
    const std::string n = std::to_string(i + 1);
    EXPECT_EQ(u.id, "page:" + n);
    EXPECT_EQ(u.kind, "page");
    EXPECT_EQ(u.label, "第 " + n + " 页");
    EXPECT_EQ(u.text, cases[i].text) << "page " << n;
    EXPECT_EQ(u.textSha256, sha256_hex(u.text));
    if (cases[i].text.empty()) {
      EXPECT_EQ(u.note, std::string(kNoTextLayerNote)) << "page " << n;
    } else {
      EXPECT_FALSE(u.note.has_value()) << "page " << n;
      ++with_text;
    }
  }
  EXPECT_EQ(with_text, 7u);
  EXPECT_EQ(built->summary, (json{{"pages", 10}, {"pagesWithText", 7}, {"needsOcr", 3}}));
  EXPECT_EQ(built->summary.dump(), R"({"needsOcr":3,"pages":10,"pagesWithText":7})");
}

TEST(PdfSnapshot, NoPagesIsBadPdf) {
  // A file the parser opens but finds no page in is no document that was read.
  FakeReader reader;
  auto built = build_pdf_units(reader, "x");
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().code, "bad_pdf");
  EXPECT_EQ(built.error().cls, ErrorClass::Input);
  EXPECT_EQ(built.error().message, "PDF 解析失败：文件中没有可读取的页面");
}

TEST(PdfSnapshot, ALoadFailureIsBadPdfWithTheReadersDescription) {
  struct Case {
    std::string error;
    std::string message;
  } cases[] = {
      {"Couldn't read xref table", "PDF 解析失败：Couldn't read xref table"},
      {"", "PDF 解析失败：无法识别的 PDF 结构"},
      {"Unknown operator '\xfe\xff'", "PDF 解析失败：Unknown operator '\xef\xbf\xbd\xef\xbf\xbd'"},
  };
  for (const Case& c : cases) {
    FakeReader reader;
    reader.fails = true;
    reader.error = c.error;
    auto built = build_pdf_units(reader, "not a pdf");
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error().code, "bad_pdf");
    EXPECT_EQ(built.error().cls, ErrorClass::Input);
    EXPECT_EQ(built.error().message, c.message);
    EXPECT_FALSE(built.error().details.has_value());
  }
}

TEST(PdfSnapshot, PagesStopAtTheBudget) {
  // Page text comes out of compressed content streams, so it can be far larger than the file.
  FakeReader reader;
  reader.pages.assign(3, std::string(50'000, 'p'));
  MemoryBudget budget(120'000, input_error("test_budget_spent", "spent"));
  auto built = build_pdf_units(reader, "%PDF-bytes", &budget);
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().code, "test_budget_spent");
  EXPECT_LE(budget.used(), 120'000u);
}

}  // namespace
}  // namespace tovalen

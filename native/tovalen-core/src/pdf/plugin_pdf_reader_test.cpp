/*
 * Tests PDF reading end to end: inspect_document on fixture files, build_pdf_snapshot on bytes
 * given with an unrelated path, and build_pdf_units on a reader from load_plugin_pdf_reader. The
 * checks cover the text, label, hash and note of each page unit, the page summary counts, the
 * bad_pdf errors and their messages, and that nothing is printed to stderr or written beside the
 * input. expect_five_pages holds the expectations shared by every read of five-pages.pdf, and
 * kFivePageTexts is the per-page truth it compares against. A final pair of tests runs one loaded
 * reader from several threads and loads a library that does not exist.
 */
#include "pdf/plugin_pdf_reader.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "inspect/format_registry.h"
#include "inspect/inspect_document.h"
#include "inspect/snapshot_budget.h"
#include "lib/sha256.h"
#include "pdf/pdf_plugin_abi.h"
#include "pdf/pdf_snapshot.h"
#include "testing/temp_dir.h"

namespace tovalen {
namespace {

namespace fs = std::filesystem;

// TOVALEN_SOURCE_DIR is supplied by the build, so fixtures are found by absolute path whatever the
// working folder of the test.
std::string reader_pdf(const std::string& name) {
  return std::string(TOVALEN_SOURCE_DIR) + "/native/tovalen-core/src/pdf/testdata/" + name;
}

// Names and bytes of every file under `dir`.
std::map<std::string, std::string> folder_state(const std::string& dir) {
  std::map<std::string, std::string> state;
  // Keyed by full path, so comparing two snapshots shows any file added, removed or rewritten
  // anywhere below `dir`.
  for (const auto& e : fs::recursive_directory_iterator(dir)) state[e.path().string()] = testing::read_file(e.path());
  return state;
}

// Pages three and five are empty strings: they have no text layer, and expect_five_pages counts
// each of them as needing OCR.
const std::vector<std::string> kFivePageTexts = {
    "Tovalen PDF fixture, page one.\nCaf\u00e9 men\u00fc (second line)",
    "Page two starts here.\nIt has a second line,\nand a third.",
    "",
    "Page four: the last text page.",
    "",
};

// Worked numbers: three non-empty texts give pagesWithText 3, and two empty ones give needsOcr 2.
// The ASSERT only returns from this helper, so the caller goes on after a size mismatch.
void expect_five_pages(const std::vector<Unit>& units, const json& summary) {
  ASSERT_EQ(units.size(), kFivePageTexts.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    EXPECT_EQ(units[i].id, "page:" + n);
    // Labels are 1-based, so index 0 is expected as "第 1 页".
    EXPECT_EQ(units[i].label, "第 " + n + " 页");
    EXPECT_EQ(units[i].text, kFivePageTexts[i]);
    EXPECT_EQ(units[i].textSha256, sha256_hex(units[i].text));
    // A note is expected exactly when the page text is empty, and on no page that has text.
    EXPECT_EQ(units[i].note.has_value(), kFivePageTexts[i].empty()) << "page " << n;
  }
  EXPECT_EQ(summary, (json{{"pages", 5}, {"pagesWithText", 3}, {"needsOcr", 2}}));
}

TEST(PluginPdfReader, FivePagesWithTwoImageOnlyPages) {
  ::testing::internal::CaptureStderr();
  auto doc = inspect_document(reader_pdf("five-pages.pdf"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(doc) << doc.error().message;
  EXPECT_EQ(doc->format, "pdf");
  EXPECT_EQ(doc->shadow.granularity, "page");
  EXPECT_EQ(doc->source.sha256, sha256_hex(testing::read_file(reader_pdf("five-pages.pdf"))));
  expect_five_pages(doc->units, doc->summary);
  // Index 2 is page three, the first page without text.
  EXPECT_EQ(doc->units[2].note, std::string(kNoTextLayerNote));
}

TEST(PluginPdfReader, OwnerPasswordAloneDoesNotLockTheText) {
  auto doc = inspect_document(reader_pdf("owner-password.pdf"));
  ASSERT_TRUE(doc) << doc.error().message;
  expect_five_pages(doc->units, doc->summary);
}

TEST(PluginPdfReader, ParsesTheBytesItIsGivenNeverThePath) {
  // The path names a text file; the bytes are a PDF: the bytes decide, as they were hashed.
  const std::string bytes = testing::read_file(reader_pdf("five-pages.pdf"));
  const std::string path = reader_pdf("plain-text.pdf");
  // The budget is sized from the byte count, which is the same whichever path is named.
  MemoryBudget budget = snapshot_budget(bytes.size());
  auto built = build_pdf_snapshot(BuildInput{path, bytes, *format_for_extension("pdf"), budget});
  ASSERT_TRUE(built) << built.error().message;
  expect_five_pages(built->units, built->summary);
}

TEST(PluginPdfReader, BadFilesAreBadPdfQuietlyAndWriteNothing) {
  struct Case {
    std::string file;
    std::string message_part;
  } cases[] = {
      {"plain-text.pdf", "PDF 解析失败："},
      {"corrupt.pdf", "PDF 解析失败："},
      {"truncated.pdf", "PDF 解析失败："},
      {"locked.pdf", "PDF 解析失败：文件设有打开密码"},
  };
  testing::TempDir dir;
  // The fixtures are copied into a fresh folder so the check at the end can prove the failed reads
  // left no file behind.
  for (const Case& c : cases) fs::copy_file(reader_pdf(c.file), dir / c.file);
  const auto before = folder_state(dir.path());

  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    auto doc = inspect_document(dir / c.file);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.file;
    ASSERT_FALSE(doc) << c.file;
    EXPECT_EQ(doc.error().code, "bad_pdf") << c.file;
    EXPECT_EQ(doc.error().cls, ErrorClass::Input) << c.file;
    // rfind(prefix, 0) == 0 is a prefix test: the message must start with the expected text.
    EXPECT_EQ(doc.error().message.rfind(c.message_part, 0), 0u) << doc.error().message;
    // Something must follow the generic prefix, so even the plain "PDF 解析失败：" cases carry a
    // reason.
    EXPECT_GT(doc.error().message.size(), std::string("PDF 解析失败：").size()) << c.file;
    EXPECT_FALSE(doc.error().details.has_value());
  }
  EXPECT_EQ(folder_state(dir.path()), before);
}

TEST(PluginPdfReader, APageTheReaderCannotReachIsEmptyWithTheNote) {
  // Three pages announced; the middle kid points at nothing. The parser closes the gap, so the
  // last page is the one it cannot read.
  ::testing::internal::CaptureStderr();
  auto doc = inspect_document(reader_pdf("broken-page-tree.pdf"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(doc) << doc.error().message;
  ASSERT_EQ(doc->units.size(), 3u);
  EXPECT_EQ(doc->units[0].text, "First page of three.");
  EXPECT_EQ(doc->units[2].text, "");
  EXPECT_EQ(doc->units[2].note, std::string(kNoTextLayerNote));
  // Two pages with text among three pages means the middle page was read; only the last one needs
  // OCR.
  EXPECT_EQ(doc->summary, (json{{"pages", 3}, {"pagesWithText", 2}, {"needsOcr", 1}}));
}

TEST(PluginPdfReader, TextOutsideTheCropBoxIsKept) {
  auto doc = inspect_document(reader_pdf("crop-boxes.pdf"));
  ASSERT_TRUE(doc) << doc.error().message;
  std::vector<std::string> texts;
  for (const Unit& unit : doc->units) texts.push_back(unit.text);
  // Each page's text includes lines lying outside its crop box, the third page being cropped away
  // entirely.
  EXPECT_EQ(texts, (std::vector<std::string>{"17\n\nBody text of the book.\n\n18\n\nA second line.",
                                             "Near the left edge.\nIn the middle.", "Text on a page cropped away."}));
}

TEST(PluginPdfReader, AnEmptyPageTreeIsBadPdf) {
  ::testing::internal::CaptureStderr();
  auto doc = inspect_document(reader_pdf("empty-page-tree.pdf"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_FALSE(doc);
  EXPECT_EQ(doc.error().code, "bad_pdf");
  // The whole message is compared, not only its prefix.
  EXPECT_EQ(doc.error().message, "PDF 解析失败：文件中没有可读取的页面");
}

TEST(PluginPdfReader, ConcurrentLoadsKeepTheirOwnParserMessages) {
  auto reader = load_plugin_pdf_reader(TOVALEN_PDF_PLUGIN_FILE);
  ASSERT_TRUE(reader) << reader.error().message;
  const std::string inputs[] = {testing::read_file(reader_pdf("five-pages.pdf")),
                                testing::read_file(reader_pdf("plain-text.pdf")),
                                testing::read_file(reader_pdf("corrupt.pdf"))};
  std::string expected[3];
  // Failure messages are taken once on a single thread. expected[0] stays empty because input 0 is
  // expected to succeed.
  for (int k = 1; k < 3; ++k) expected[k] = build_pdf_units(**reader, inputs[k]).error().message;
  // The two failures must differ, or a message swapped between threads would go unseen.
  ASSERT_NE(expected[1], expected[2]);  // the text file is also "not a PDF file"

  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    // Six threads with k = t % 3 read each input on two threads, ten times each, for 60 builds. A
    // success with a page count other than five, or a failure carrying another input's message,
    // counts as wrong.
    threads.emplace_back([&, k = t % 3] {
      for (int i = 0; i < 10; ++i) {
        auto built = build_pdf_units(**reader, inputs[k]);
        const bool right = k == 0 ? built.ok() && built->units.size() == 5
                                  : !built.ok() && built.error().message == expected[k];
        if (!right) ++wrong;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
}

TEST(PluginPdfReader, AMissingLibraryIsAnInternalErrorNamingTheFile) {
  // The library name is one no search path holds, so the load has to fail.
  auto reader = load_plugin_pdf_reader("libtovalen_pdf_missing.so");
  ASSERT_FALSE(reader);
  EXPECT_EQ(reader.error().code, "pdf_reader_unavailable");
  EXPECT_EQ(reader.error().cls, ErrorClass::Internal);
  // The error must name the file it could not load.
  EXPECT_NE(reader.error().message.find("libtovalen_pdf_missing.so"), std::string::npos) << reader.error().message;
}

}  // namespace
}  // namespace tovalen

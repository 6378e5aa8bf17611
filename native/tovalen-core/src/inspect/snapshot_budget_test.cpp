#include "inspect/snapshot_budget.h"

#include <gtest/gtest.h>

#include "inspect/excel_snapshot.h"
#include "inspect/format_registry.h"
#include "inspect/inspect_document.h"
#include "inspect/powerpoint_snapshot.h"
#include "inspect/text_snapshot.h"
#include "inspect/word_snapshot.h"
#include "package/office_package.h"
#include "testing/temp_dir.h"

namespace tovalen {
namespace {

TEST(SnapshotBudget, AllowsSixtyFourTimesTheFilePlus128MiBAndNoByteMore) {
  MemoryBudget budget = snapshot_budget(9418);
  const std::uint64_t limit = 9418 * 64 + (std::uint64_t{128} << 20);
  EXPECT_EQ(budget.limit(), limit);
  ASSERT_TRUE(budget.charge(limit - 1));
  ASSERT_TRUE(budget.charge(1));

  Status over = budget.charge(1);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().code, "snapshot_too_large");
  EXPECT_EQ(over.error().cls, ErrorClass::Input);
  EXPECT_EQ(over.error().message,
            "文档解析出的文本超过 134820480 字节（128.6 MiB，即文件大小的 64 倍加 128 MiB），"
            "内容远超文件本身，疑似恶意构造，已停止生成快照。");
  EXPECT_EQ(over.error().details, (json{{"limitBytes", limit}, {"sourceBytes", 9418}}));
  EXPECT_EQ(budget.used(), limit);  // a refused charge adds nothing
}

TEST(SnapshotBudget, ACeilingLowersTheBudgetOnlyWhereItIsSmallerAndSaysSo) {
  const SnapshotCeiling ceiling{1000, std::uint64_t{200} << 20};
  EXPECT_EQ(snapshot_budget(10, ceiling).limit(), snapshot_budget(10).limit());  // the file's own is lower
  MemoryBudget capped = snapshot_budget(std::uint64_t{50} << 20, ceiling);
  EXPECT_EQ(capped.limit(), ceiling.max_snapshot_bytes);
  ASSERT_TRUE(capped.charge(ceiling.max_snapshot_bytes));
  Status over = capped.charge(1);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().code, "snapshot_too_large");
  EXPECT_EQ(over.error().message,
            "文档解析出的文本超过 209715200 字节（200.0 MiB，窗口内快照的上限），已停止生成快照；"
            "完整快照请用命令行 tovalen inspect。");
  EXPECT_EQ(over.error().details, (json{{"limitBytes", ceiling.max_snapshot_bytes}, {"sourceBytes", 50 << 20}}));
}

TEST(SnapshotBudget, InspectionUnderACeilingRefusesLargerFilesAndSnapshots) {
  testing::TempDir dir;
  std::string text;
  for (int i = 0; i < 100; ++i) text += "一段文字，第 " + std::to_string(i) + " 段。\n\n";
  const std::string path = dir.write("notes.txt", text);
  struct Case {
    const char* name;
    SnapshotCeiling ceiling;
    const char* code;  // empty: a snapshot
  } cases[] = {
      {"roomy", {1 << 20, 1 << 20}, ""},
      {"file too large", {text.size() - 1, 1 << 20}, "snapshot_too_large"},
      {"snapshot too large", {1 << 20, 1000}, "snapshot_too_large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<ShadowDoc> doc = inspect_document(path, &c.ceiling);
    if (*c.code == '\0') {
      ASSERT_TRUE(doc) << doc.error().message;
      EXPECT_EQ(doc->units.size(), 100u);
    } else {
      ASSERT_FALSE(doc);
      EXPECT_EQ(doc.error().code, c.code);
    }
  }
  const Result<ShadowDoc> refused = inspect_document(path, &cases[1].ceiling);
  EXPECT_EQ(refused.error().details, (json{{"limitBytes", text.size() - 1}, {"sourceBytes", text.size()}}));
  EXPECT_EQ(refused.error().message, "文件有 " + std::to_string(text.size()) + " 字节，超过窗口内快照的文件上限 " +
                                         std::to_string(text.size() - 1) + " 字节（0.0 MiB），未生成快照；完整快照请用命令行 tovalen inspect。");
}

// Packages written by the package writer, as bytes.
std::string package_bytes(const Package& package) {
  testing::TempDir dir;
  const std::string path = dir / "p.zip";
  EXPECT_TRUE(write_package(package, path).ok());
  return testing::read_file(path);
}

std::string repeat_piece(std::string_view piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

std::string one_letter_blocks() { return repeat_piece("a\n\n", 1000); }

// One block of one line, cut into pieces as it is read.
std::string one_long_line() { return std::string(300'000, 'x'); }

std::string one_letter_paragraphs() {
  return package_bytes({{"word/document.xml", "<document><body>" + repeat_piece("<p><r><t>a</t></r></p>", 1000) + "</body></document>"}});
}

// One shared string of 10 KB in 20 cells: 200 KB of cell lines from a part of 10 KB.
std::string repeated_shared_string() {
  std::string cells;
  for (int i = 1; i <= 20; ++i) cells += "<c r=\"A" + std::to_string(i) + "\" t=\"s\"><v>0</v></c>";
  return package_bytes({{"xl/workbook.xml", "<workbook><sheets><sheet name=\"S\"/></sheets></workbook>"},
                        {"xl/sharedStrings.xml", "<sst><si><t>" + std::string(10000, 'x') + "</t></si></sst>"},
                        {"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row>" + cells + "</row></sheetData></worksheet>"}});
}

std::string wordy_slide() {
  return package_bytes({{"ppt/slides/slide1.xml", "<sld>" + repeat_piece("<a:t>" + std::string(100, 'w') + "</a:t>", 2000) + "</sld>"}});
}

TEST(SnapshotBudget, EveryBuilderStopsWithTheBudgetsError) {
  struct Case {
    std::string name;
    std::string extension;
    SnapshotBuilder build;
    std::string (*make)();
  } cases[] = {
      {"one-letter text blocks", "txt", &build_text_snapshot, &one_letter_blocks},
      {"one long line", "txt", &build_text_snapshot, &one_long_line},
      {"one-letter paragraphs", "docx", &build_word_snapshot, &one_letter_paragraphs},
      {"a shared string in every cell", "xlsx", &build_excel_snapshot, &repeated_shared_string},
      {"a slide of many runs", "pptx", &build_powerpoint_snapshot, &wordy_slide},
  };
  const std::string path = "/x/input";
  for (const Case& c : cases) {
    const std::string bytes = c.make();
    const FormatSpec& row = *format_for_extension(c.extension);

    MemoryBudget small(100'000, input_error("test_budget_spent", "spent"));
    auto refused = c.build(BuildInput{path, bytes, row, small});
    ASSERT_FALSE(refused) << c.name;
    EXPECT_EQ(refused.error().code, "test_budget_spent") << c.name;

    // The file's own budget takes the same input whole.
    MemoryBudget own = snapshot_budget(bytes.size());
    auto built = c.build(BuildInput{path, bytes, row, own});
    ASSERT_TRUE(built) << c.name << ": " << built.error().message;
    EXPECT_GT(own.used(), 100'000u) << c.name;
  }
}

}  // namespace
}  // namespace tovalen

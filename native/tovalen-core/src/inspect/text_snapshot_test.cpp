#include "inspect/text_snapshot.h"

#include <gtest/gtest.h>

#include "inspect/format_registry.h"
#include "inspect/snapshot_budget.h"
#include "lib/utf8.h"

namespace tovalen {
namespace {

BuiltUnits build(const std::string& bytes) {
  const std::string path = "/x/a.txt";
  MemoryBudget budget = snapshot_budget(bytes.size());
  auto r = build_text_snapshot(BuildInput{path, bytes, *format_for_extension("txt"), budget});
  return std::move(r).value();
}

std::string repeat_text(const std::string& s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

TEST(TextSnapshot, BlocksLabelsAndSummaries) {
  struct Case {
    std::string name;
    std::string bytes;
    std::vector<std::string> texts;
    std::vector<std::string> labels;
    json summary;
  } cases[] = {
      {"empty", "", {""}, {"文本块 1"}, {{"blocks", 1}, {"chars", 0}, {"lines", 0}, {"maxBlockChars", 4000}}},
      {"blank lines", "\n\n\n", {""}, {"文本块 1"}, {{"blocks", 1}, {"chars", 3}, {"lines", 3}, {"maxBlockChars", 4000}}},
      {"crlf paragraphs", "one\r\ntwo\r\n\r\nthree\r\n", {"one\ntwo", "three"}, {"文本块 1", "文本块 2"},
       {{"blocks", 2}, {"chars", 19}, {"lines", 4}, {"maxBlockChars", 4000}}},
      {"spaces separate", "a\n   \t\nb", {"a", "b"}, {"文本块 1", "文本块 2"},
       {{"blocks", 2}, {"chars", 8}, {"lines", 3}, {"maxBlockChars", 4000}}},
      {"heading", "## Intro\nbody", {"## Intro\nbody"}, {"文本块 1 · Intro"},
       {{"blocks", 1}, {"chars", 13}, {"lines", 2}, {"maxBlockChars", 4000}}},
      {"hashes only", "###\nbody", {"###\nbody"}, {"文本块 1"},
       {{"blocks", 1}, {"chars", 8}, {"lines", 2}, {"maxBlockChars", 4000}}},
      {"leading white space kept", "  indented\n", {"  indented"}, {"文本块 1"},
       {{"blocks", 1}, {"chars", 11}, {"lines", 1}, {"maxBlockChars", 4000}}},
      {"html keeps tags", "<p>Hello</p>", {"<p>Hello</p>"}, {"文本块 1"},
       {{"blocks", 1}, {"chars", 12}, {"lines", 1}, {"maxBlockChars", 4000}}},
      {"stray carriage returns", "a\r\r\nb\r", {"a\nb"}, {"文本块 1"},
       {{"blocks", 1}, {"chars", 6}, {"lines", 2}, {"maxBlockChars", 4000}}},
      {"invalid utf-8", "a\xFF\xFE" "b", {"a\uFFFD\uFFFDb"}, {"文本块 1"},
       {{"blocks", 1}, {"chars", 4}, {"lines", 1}, {"maxBlockChars", 4000}}},
  };
  for (const Case& c : cases) {
    const BuiltUnits built = build(c.bytes);
    ASSERT_EQ(built.units.size(), c.texts.size()) << c.name;
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
      EXPECT_EQ(built.units[i].text, c.texts[i]) << c.name;
      EXPECT_EQ(built.units[i].label, c.labels[i]) << c.name;
      EXPECT_EQ(built.units[i].kind, "document");
    }
    EXPECT_EQ(built.summary, c.summary) << c.name;
  }
}

TEST(TextSnapshot, LongBlocksAreCutAt4000Characters) {
  const BuiltUnits nine_thousand = build(repeat_text("中", 9000));
  ASSERT_EQ(nine_thousand.units.size(), 3u);
  EXPECT_EQ(utf8::count_scalars(nine_thousand.units[0].text), 4000u);
  EXPECT_EQ(utf8::count_scalars(nine_thousand.units[1].text), 4000u);
  EXPECT_EQ(utf8::count_scalars(nine_thousand.units[2].text), 1000u);
  EXPECT_EQ(nine_thousand.units[2].id, "document:3");

  EXPECT_EQ(build(repeat_text("x", 4000)).units.size(), 1u);

  // The line feed that joins two lines belongs to the piece after a full one.
  const BuiltUnits joined = build(repeat_text("x", 4000) + "\ny\n\n" + repeat_text("z", 3999) + "\nw");
  ASSERT_EQ(joined.units.size(), 4u);
  EXPECT_EQ(joined.units[1].text, "\ny");
  EXPECT_EQ(joined.units[2].text, repeat_text("z", 3999) + "\n");
  EXPECT_EQ(joined.units[3].text, "w");

  // A piece that continues a long block gets a heading only when its rest begins with "#".
  const BuiltUnits continued = build(repeat_text("a", 4000) + "#Next part\nmore");
  ASSERT_EQ(continued.units.size(), 2u);
  EXPECT_EQ(continued.units[1].label, "文本块 2 · Next part");
}

TEST(TextSnapshot, ABudgetJustLargeEnoughIsEnoughAndOneByteLessRefuses) {
  const std::string path = "/x/a.txt";
  const std::string texts[] = {"# 标题\n正文\n\n第二块", repeat_text("长", 9000) + "\n\n# h\nx", repeat_text("x\n\n", 50),
                               "a\r\nb\xFF\n\n\n## 尾"};
  for (const std::string& bytes : texts) {
    MemoryBudget roomy(1 << 30, input_error("spent", "spent"));
    ASSERT_TRUE(build_text_snapshot(BuildInput{path, bytes, *format_for_extension("txt"), roomy}));
    MemoryBudget exact(roomy.used(), input_error("spent", "spent"));
    EXPECT_TRUE(build_text_snapshot(BuildInput{path, bytes, *format_for_extension("txt"), exact})) << bytes;
    MemoryBudget short_by_one(roomy.used() - 1, input_error("spent", "spent"));
    auto refused = build_text_snapshot(BuildInput{path, bytes, *format_for_extension("txt"), short_by_one});
    ASSERT_FALSE(refused) << bytes;
    EXPECT_EQ(refused.error().code, "spent");
  }
}

TEST(TextSnapshot, HeadingIsCutTo48Characters) {
  const BuiltUnits built = build("# " + repeat_text("h", 60));
  EXPECT_EQ(built.units[0].label, "文本块 1 · " + repeat_text("h", 48));
}

// A large text is checked for valid UTF-8 a megabyte at a time. Whatever sequence, valid or
// broken, straddles a slice's end, the snapshot is the one the whole text gives: the same bytes
// kept or replaced, at every offset of the sequence against the cut.
TEST(TextSnapshot, ATextCheckedInSlicesReadsAsTheWhole) {
  constexpr std::size_t kSlice = std::size_t{1} << 20;
  struct Case {
    const char* name;
    std::string sequence;
    std::string shown;
  } cases[] = {
      {"two bytes", "\xC3\xA9", "\xC3\xA9"},
      {"three bytes", "\xE4\xB8\xAD", "\xE4\xB8\xAD"},
      {"four bytes", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"lead without its last byte", "\xE4\xB8", "\uFFFD"},
      {"four stray continuation bytes", "\x80\x80\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) {
    for (std::size_t before = 0; before <= c.sequence.size(); ++before) {
      std::string bytes(kSlice - before, 'a');
      bytes += c.sequence + "b";
      const BuiltUnits built = build(bytes);
      std::string joined;
      for (const Unit& u : built.units) joined += u.text;
      EXPECT_EQ(joined, std::string(kSlice - before, 'a') + c.shown + "b") << c.name << ", " << before << " before the cut";
    }
  }
}

}  // namespace
}  // namespace tovalen

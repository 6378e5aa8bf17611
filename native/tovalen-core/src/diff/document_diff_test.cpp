/*
 * Tests the unit-id order, compare_snapshots on hand-built snapshots, and document_diff on small
 * files written to a temporary folder.
 */
#include "diff/document_diff.h"

#include <gtest/gtest.h>

#include "diff/unit_order.h"
#include "testing/temp_dir.h"

namespace tovalen {
namespace {

using testing::TempDir;

TEST(UnitOrder, KindThenNumber) {
  EXPECT_TRUE(unit_id_less("paragraph:2", "paragraph:10"));
  EXPECT_TRUE(unit_id_less("page:9", "paragraph:1"));
  // "sheet:x" keys on its whole id, and "sheet" is a proper prefix of it, so it sorts after any
  // numbered sheet id.
  EXPECT_TRUE(unit_id_less("sheet:99", "sheet:x"));
  // The largest 64-bit value parses as a number; one more does not fit, so that id keys on its
  // whole text and sorts after.
  EXPECT_TRUE(unit_id_less("sheet:18446744073709551615", "sheet:18446744073709551616"));
  EXPECT_EQ(unit_sort_key("a:+7"), (std::pair<std::string_view, std::uint64_t>{"a", 7}));
  EXPECT_EQ(unit_sort_key("a:-7").first, "a:-7");
  EXPECT_EQ(unit_sort_key("a:").first, "a:");
  EXPECT_EQ(unit_sort_key("plain").first, "plain");
  // Equal keys, different ids: ordered by bytes so duplicates stay adjacent.
  EXPECT_TRUE(unit_id_less("paragraph:01", "paragraph:1") != unit_id_less("paragraph:1", "paragraph:01"));
}

ShadowDoc doc_of(std::string format, std::vector<std::pair<std::string, std::string>> units) {
  ShadowDoc d;
  d.format = std::move(format);
  for (auto& [id, text] : units) d.units.push_back(make_unit(id, "L " + id, text));
  return d;
}

// Ids 1, 2, 3, 4, 9, 10 and 11 give 7 units. 2 differs, 4 and 10 are only after, and 9 is only
// before, so there are 4 changes. 11 is empty before and absent after, which reads as equal, so 1,
// 3 and 11 are unchanged. Numeric order puts 9 before 10.
TEST(CompareSnapshots, ReportsModifiedAddedRemovedInIdOrder) {
  const ShadowDoc before = doc_of("docx", {{"paragraph:1", "a"}, {"paragraph:2", "b"}, {"paragraph:3", "c"},
                                           {"paragraph:9", "gone"}, {"paragraph:11", ""}});
  const ShadowDoc after = doc_of("docx", {{"paragraph:1", "a"}, {"paragraph:2", "B"}, {"paragraph:3", "c"},
                                          {"paragraph:10", "new"}, {"paragraph:4", "d"}});
  auto r = compare_snapshots(before, after);
  ASSERT_TRUE(r);
  const json& report = *r;
  EXPECT_EQ(report["summary"], json({{"changedUnits", 4}, {"totalUnits", 7}, {"unchangedUnits", 3}}));
  std::vector<std::string> order;
  for (const json& c : report["changes"]) order.push_back(c["id"].get<std::string>() + "/" + c["kind"].get<std::string>());
  EXPECT_EQ(order, (std::vector<std::string>{"paragraph:2/modified", "paragraph:4/added", "paragraph:9/removed",
                                             "paragraph:10/added"}));
  EXPECT_EQ(report["changes"][0]["before"], "b");
  EXPECT_EQ(report["changes"][0]["after"], "B");
  // changes[2] is paragraph:9, removed, whose after side is empty.
  EXPECT_EQ(report["changes"][2]["after"], "");
}

TEST(CompareSnapshots, DuplicateIdsCountOnceAndUseTheFirstUnit) {
  // The repeated id counts once and compares by its first unit, "x", which equals the after side.
  const ShadowDoc before = doc_of("text", {{"document:1", "x"}, {"document:1", "y"}});
  const ShadowDoc after = doc_of("text", {{"document:1", "x"}});
  auto r = compare_snapshots(before, after);
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)["summary"]["totalUnits"], 1);
  EXPECT_EQ((*r)["summary"]["changedUnits"], 0);
}

TEST(DocumentDiff, FilesAndErrors) {
  TempDir dir;
  const std::string a = dir.write("a.txt", "one\n\ntwo\n");
  const std::string b = dir.write("b.txt", "one\n\nTWO\n\nthree\n");
  const std::string h = dir.write("c.html", "<p>x</p>");

  auto same = document_diff({{"before", a}, {"after", a}});
  ASSERT_TRUE(same);
  EXPECT_EQ((*same)["summary"]["changedUnits"], 0);
  EXPECT_EQ((*same)["summary"]["unchangedUnits"], 2);

  auto changed = document_diff({{"before", a}, {"after", b}});
  ASSERT_TRUE(changed);
  EXPECT_EQ((*changed)["format"], "text");
  EXPECT_EQ((*changed)["changes"].size(), 2u);
  EXPECT_EQ((*changed)["before"]["path"], a);

  // a.txt and c.html inspect as different formats, so the comparison refuses them, with both
  // format ids in the details.
  auto mismatch = document_diff({{"before", a}, {"after", h}});
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(mismatch.error().code, "format_mismatch");
  EXPECT_EQ(mismatch.error().message, "只能对比同一格式的文件：text vs html");
  EXPECT_EQ(*mismatch.error().details, json({{"after", "html"}, {"before", "text"}}));

  // Both paths are missing; the error names the before path, because document_diff stops at the
  // first failed inspection.
  auto missing = document_diff({{"before", dir / "nope.txt"}, {"after", dir / "nope2.txt"}});
  ASSERT_FALSE(missing);
  EXPECT_EQ((*missing.error().details)["path"], dir / "nope.txt");
}

}  // namespace
}  // namespace tovalen

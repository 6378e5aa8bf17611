/*
 * Checks next_available_output against a table of names, against its v9999 cap, and against the
 * real file system. The table cases pass an exists function that reports only the case's taken
 * set, so each answer depends on the naming rules alone. The last test instead writes files in a
 * temporary folder and uses the overload that reads the file system's metadata with links
 * followed.
 */
#include "desktop/commands/output_naming.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <set>

#include "testing/temp_dir.h"

namespace tovalen::desktop {
namespace {

// One table row: `taken` holds the paths the fake exists function reports as present, and with
// `rejected` set, `answer` is compared with the rejection message instead of a path.
struct Case {
  const char* name;
  std::set<std::string> taken;
  std::string path;
  std::string answer;  // the free path, or the rejection text
  bool rejected = false;
};

TEST(NextAvailableOutput, FollowsTheVersionRules) {
  const std::string kUnparsable = "产物文件名无法解析";
  const std::string kExhausted = "无法生成可用的产物版本路径（已尝试至 v9999）";
  // For "report-v007.docx" the stem "report-v007" splits at its last "-v". "007" parses as 7, so
  // counting starts at 8 and the leading zeros are gone. For "r-v4294967295" counting would start
  // at 4294967296, above 9999, so the loop never runs and the answer is kExhausted.
  const Case cases[] = {
      {"a free path comes back as sent", {}, "out//./report.docx", "out//./report.docx"},
      {"first free version", {"/out/report.docx"}, "/out/report.docx", "/out/report-v2.docx"},
      {"taken versions are skipped", {"/out/r.docx", "/out/r-v2.docx", "/out/r-v3.docx"}, "/out/r.docx",
       "/out/r-v4.docx"},
      {"a version number is raised", {"report-v3.docx"}, "report-v3.docx", "report-v4.docx"},
      {"leading zeros", {"report-v007.docx"}, "report-v007.docx", "report-v8.docx"},
      {"a plus sign", {"report-v+5.docx"}, "report-v+5.docx", "report-v6.docx"},
      {"-v without digits", {"report-v.docx"}, "report-v.docx", "report-v-v2.docx"},
      {"digits not at the end", {"report-v2-final.docx"}, "report-v2-final.docx", "report-v2-final-v2.docx"},
      {"capital V is no version", {"report-V2.docx"}, "report-V2.docx", "report-V2-v2.docx"},
      {"the last -v counts", {"a-v1-v5.txt"}, "a-v1-v5.txt", "a-v1-v6.txt"},
      {"no extension", {"notes"}, "notes", "notes-v2"},
      {"dotted stem", {"a.tar.gz"}, "a.tar.gz", "a.tar-v2.gz"},
      {"final dot: empty extension", {"notes."}, "notes.", "notes-v2."},
      {"leading dot only: all stem", {".env"}, ".env", ".env-v2"},
      {"relative stays relative", {"a.docx"}, "a.docx", "a-v2.docx"},
      {"trailing separator", {"out/a.docx/"}, "out/a.docx/", "out/a-v2.docx"},
      {"root file", {"/a.docx"}, "/a.docx", "/a-v2.docx"},
      {"backslashes stay as written", {"C:\\out\\report.docx"}, "C:\\out\\report.docx", "C:\\out\\report-v2.docx"},
      {"mixed separators join with /", {"C:/out/report.docx"}, "C:/out/report.docx", "C:/out/report-v2.docx"},
      {"9998 becomes 9999", {"r-v9998.docx"}, "r-v9998.docx", "r-v9999.docx"},
      {"9999 is the last", {"r-v9999.docx"}, "r-v9999.docx", kExhausted, true},
      {"u32 max is a version", {"r-v4294967295.docx"}, "r-v4294967295.docx", kExhausted, true},
      {"past u32 is no version", {"r-v4294967296.docx"}, "r-v4294967296.docx", "r-v4294967296-v2.docx"},
      {"root has no name", {"/"}, "/", kUnparsable, true},
      {"dot-dot has no name", {"out/.."}, "out/..", kUnparsable, true},
      {"dot has no name", {"."}, ".", kUnparsable, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> tried;
    const Outcome<std::string> got = next_available_output(c.path, [&](const std::string& p) {
      tried.push_back(p);
      return c.taken.count(p) > 0;
    });
    if (c.rejected) {
      ASSERT_TRUE(std::holds_alternative<Rejection>(got));
      EXPECT_EQ(std::get<Rejection>(got).message, c.answer);
    } else {
      // The text after << is built only when the assertion fails, and then `got` holds a
      // Rejection, so this std::get reads the right alternative.
      ASSERT_TRUE(std::holds_alternative<std::string>(got)) << std::get<Rejection>(got).message;
      EXPECT_EQ(std::get<std::string>(got), c.answer);
    }
  }
}

// Every path is reported taken: one probe for the path itself, then one each for v2 through v9999,
// and none past MAX_OUTPUT_VERSION.
TEST(NextAvailableOutput, GivesUpAfterV9999WithoutTryingFurther) {
  std::size_t tries = 0;
  const Outcome<std::string> got = next_available_output("r.docx", [&](const std::string&) {
    ++tries;
    return true;
  });
  ASSERT_TRUE(std::holds_alternative<Rejection>(got));
  EXPECT_EQ(tries, 1u + 9998u);  // the path itself, then v2 to v9999
}

TEST(NextAvailableOutput, LooksAtTheRealFileSystem) {
  tovalen::testing::TempDir dir;
  const std::string taken = dir.write("report.docx", "x");
  dir.write("report-v2.docx", "x");
  ::symlink((dir / "nowhere").c_str(), (dir / "report-v3.docx").c_str());  // dangling: counts as free
  // report.docx and report-v2.docx exist, so v3 is the first candidate whose kind is Missing.
  const Outcome<std::string> got = next_available_output(taken);
  ASSERT_TRUE(std::holds_alternative<std::string>(got));
  EXPECT_EQ(std::get<std::string>(got), dir / "report-v3.docx");
}

}  // namespace
}  // namespace tovalen::desktop

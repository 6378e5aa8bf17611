/*
 * Tests check_output_path on real files in a temporary folder, reducing each result to its error
 * code plus path or message so that one table of cases can assert every refusal, and checks that
 * write_new_file never replaces a file or follows a dangling link.
 */
#include "lib/output_path.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "testing/temp_dir.h"

namespace tovalen {
namespace {

using testing::TempDir;

struct PathOutcome {
  std::string code;  // empty on success
  std::string value; // path on success, message on failure
};

PathOutcome check(const std::string& in, const std::string& out) {
  auto r = check_output_path(in, out);
  if (r) return {"", *r};
  return {std::string(r.error().code), r.error().message};
}

TEST(CheckOutputPath, RefusesInputExistingOutputAndMissingParent) {
  TempDir dir;
  const std::string input = dir.write("src/in.docx", "x");
  dir.write("existing.docx", "old");
  dir.write("plainfile", "x");
  // A hard link gives the input a second name, which only the file identity check can catch.
  ASSERT_EQ(::link(input.c_str(), (dir / "hardlink.docx").c_str()), 0);

  // The trailing-slash cases show the order: each earlier refusal wins over the missing file name,
  // which alone decides "new.docx/" and "plainfile/".
  struct Case {
    std::string output;
    std::string code;
  } cases[] = {
      {input, "output_would_overwrite_input"},
      {dir / "src//./in.docx", "output_would_overwrite_input"},
      {dir / "src/../src/in.docx", "output_would_overwrite_input"},  // reached through "..": canonical form
      {dir / "hardlink.docx", "output_would_overwrite_input"},       // the same file under another name
      {dir / "existing.docx", "output_exists"},
      {dir / "missing/out.docx", "output_parent_missing"},
      {dir / "plainfile/out.docx", "output_parent_missing"},
      {dir / "new.docx", ""},
      // Names that cannot be a file: refused after every other test.
      {dir / "new.docx/", "invalid_output_path"},
      {dir / "src/in.docx/", "output_would_overwrite_input"},
      {dir / "src/", "output_exists"},
      {dir / "missing/new.docx/", "output_parent_missing"},
      {dir / "plainfile/", "invalid_output_path"},
  };
  // The output path is streamed into a failure so that a wrong case names itself.
  for (const Case& c : cases) EXPECT_EQ(check(input, c.output).code, c.code) << c.output;

  EXPECT_EQ(check(input, dir / "existing.docx").value, "输出文件已存在：" + (dir / "existing.docx"));
  EXPECT_EQ(check(input, dir / "missing/out.docx").value, "输出目录不存在：" + (dir / "missing"));
  EXPECT_EQ(check(input, dir / "new.docx/").value, "输出路径没有文件名：" + (dir / "new.docx/"));
}

TEST(CheckOutputPath, RelativeOutputJoinsCurrentDirectoryAndMissingInputWins) {
  TempDir dir;
  dir.write("in.txt", "x");
  // Run inside the folder so that both relative names resolve there; the missing input is reported
  // before the output is checked.
  testing::with_current_dir(dir.path(), [&] {
    auto ok = check_output_path("in.txt", "out.txt");
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, dir / "out.txt");
    auto missing = check_output_path("nope.txt", "out.txt");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, "file_not_found");
  });
}

TEST(WriteNewFile, NeverReplacesAnExistingFile) {
  TempDir dir;
  const std::string path = dir.write("a.txt", "keep");
  // The refused write returns an error value and leaves "keep" in place.
  auto err = platform::write_new_file(path, "new");
  ASSERT_TRUE(err.has_value());
  EXPECT_EQ(testing::read_file(path), "keep");
  EXPECT_FALSE(platform::write_new_file(dir / "b.txt", "fresh").has_value());
  EXPECT_EQ(testing::read_file(dir / "b.txt"), "fresh");
  // A dangling link is not followed to create its target.
  ASSERT_EQ(::symlink((dir / "target.txt").c_str(), (dir / "link.txt").c_str()), 0);
  // The link itself exists, so creation fails and its target stays absent.
  EXPECT_TRUE(platform::write_new_file(dir / "link.txt", "x").has_value());
  EXPECT_FALSE(platform::exists(dir / "target.txt"));
}

}  // namespace
}  // namespace tovalen

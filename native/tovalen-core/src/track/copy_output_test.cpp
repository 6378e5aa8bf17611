/*
 * Tests write_copy against changes made in the output's folder while a copy is being written.
 * write_with gives write_copy a check that first runs a `meanwhile` action and then passes, so a
 * test can make a file, a link or a rename appear after the copy was written and read back but
 * before it is kept. Each case then asserts the error code, and that the folder holds exactly the
 * names it held before, with no temporary file left beside the output.
 */
#include "track/copy_output.h"

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "track/track_test_support.h"

namespace tovalen {
namespace {

namespace fs = std::filesystem;
using testing::folder_names;
using testing::read_file;
using testing::TempDir;

// The smallest package the writer accepts: only the document part. These tests look at where the
// copy goes, not at what it holds.
const Package kPackage = {{"word/document.xml", "<w:document/>", false}};

// The identity is taken from in.docx as it stands at the call, so every test writes in.docx first.
// write_with calls this before its `meanwhile` action can move or shadow the file.
CopyInput input_in(const TempDir& dir) { return {dir / "in.docx", *platform::identity(dir / "in.docx")}; }

// write_copy with `meanwhile` run after the copy is written and checked, before it is kept.
Result<std::string> write_with(const TempDir& dir, bool force, const std::function<void()>& meanwhile) {
  // The check receives the bytes read back from the written file, so `meanwhile` runs at the last
  // point before write_copy makes its final tests and keeps the copy.
  return write_copy(kPackage, dir / "out.docx", input_in(dir), force, [&](std::string_view) {
    meanwhile();
    return ok_status();
  });
}

TEST(WriteCopy, AnOutputThatAppearsWhileWritingIsNeverReplacedWithoutForce) {
  const std::pair<const char*, std::function<void(const TempDir&)>> arrivals[] = {
      {"a file", [](const TempDir& d) { d.write("out.docx", "someone else's"); }},
      {"a dangling link", [](const TempDir& d) { fs::create_symlink(d / "nowhere.docx", d / "out.docx"); }},
  };
  // Each arrival is paired with a label, so SCOPED_TRACE names the case that fails.
  for (const auto& [what, arrival] : arrivals) {
    SCOPED_TRACE(what);
    // A plain reference that the lambda below can capture; a structured binding cannot be captured
    // by a lambda before C++20.
    const auto& arrive = arrival;
    TempDir dir;
    dir.write("in.docx", "input");
    const auto written = write_with(dir, false, [&] { arrive(dir); });
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, "output_exists");
    // Only what arrived is there: no temporary file, and a link's target was not created.
    EXPECT_EQ(folder_names(dir.path()), (std::set<std::string>{"in.docx", "out.docx"}));
    // For the link, the output must not have been written through it: its target nowhere.docx
    // still does not exist.
    if (fs::is_symlink(dir / "out.docx")) {
      EXPECT_FALSE(fs::exists(dir / "nowhere.docx"));
    } else {
      EXPECT_EQ(read_file(dir / "out.docx"), "someone else's");
    }
  }
}

// Force allows replacing what stands at the output, but a link that now leads to the input is
// caught by the test made just before the copy is kept. The input keeps its bytes and the link
// stays.
TEST(WriteCopy, ForceStillRefusesAnOutputThatBecameTheInputWhileWriting) {
  TempDir dir;
  dir.write("in.docx", "input");
  const auto written = write_with(dir, true, [&] { fs::create_symlink(dir / "in.docx", dir / "out.docx"); });
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, "output_would_overwrite_input");
  EXPECT_EQ(read_file(dir / "in.docx"), "input");
  EXPECT_TRUE(fs::is_symlink(dir / "out.docx"));
  EXPECT_EQ(folder_names(dir.path()), (std::set<std::string>{"in.docx", "out.docx"}));
}

// After the rename, out.docx is the input's file by device and inode. Only the FileIdentity taken
// before writing can tell, because in.docx no longer exists. The temporary copy is removed too, so
// out.docx is the only name left.
TEST(WriteCopy, ForceNeverReplacesTheInputWhereNoPathLeadsToItAnyMore) {
  // The input is moved onto the output's name while the copy is written: no path names the
  // input by then, but the file it was read from is still never replaced.
  TempDir dir;
  dir.write("in.docx", "input");
  const auto written = write_with(dir, true, [&] { fs::rename(dir / "in.docx", dir / "out.docx"); });
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, "output_would_overwrite_input");
  EXPECT_EQ(read_file(dir / "out.docx"), "input");
  EXPECT_EQ(folder_names(dir.path()), (std::set<std::string>{"out.docx"}));
}

// A folder at the output is an input-class error even with force, and what the folder holds is
// left as it was.
TEST(WriteCopy, ForceReplacesAFileButNotAFolder) {
  TempDir dir;
  dir.write("in.docx", "input");
  dir.write("out.docx/inner.txt", "kept");
  const auto written = write_with(dir, true, [] {});
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, "invalid_output_path");
  EXPECT_EQ(written.error().cls, ErrorClass::Input);
  EXPECT_EQ(read_file(dir / "out.docx/inner.txt"), "kept");
  EXPECT_EQ(folder_names(dir.path()), (std::set<std::string>{"in.docx", "out.docx"}));
}

// Both with and without force, a refusal from the check leaves the folder exactly as it was. With
// force, the earlier copy is not replaced.
TEST(WriteCopy, ARefusedCheckKeepsNothingWhateverStoodThere) {
  for (const bool force : {false, true}) {
    SCOPED_TRACE(force ? "force" : "no force");
    TempDir dir;
    dir.write("in.docx", "input");
    if (force) dir.write("out.docx", "an earlier copy");
    const auto before = folder_names(dir.path());
    const auto written = write_copy(kPackage, dir / "out.docx", input_in(dir), force,
                                    [](std::string_view) -> Status { return internal_error("output_check_failed", "x"); });
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, "output_check_failed");
    EXPECT_EQ(folder_names(dir.path()), before);
    if (force) {
      EXPECT_EQ(read_file(dir / "out.docx"), "an earlier copy");
    }
  }
}

}  // namespace
}  // namespace tovalen

/*
 * Checks that publish_office_copy, when it refuses, leaves the source's bytes unchanged and the
 * source's folder holding only the source: no temporary sibling and no copy under the output's
 * name is left behind. Each case gives a package and an output path and expects one refusal code,
 * and the same source is reused, so a case that left a file behind would also break the folder
 * check of every later case.
 */
#include "review/office_copy_publish.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "review/apply_test_support.h"

namespace tovalen {
namespace {

namespace fs = std::filesystem;
using apply_testing::copy_fixture;
using apply_testing::read_file;
using testing::TempDir;

// Lists every entry name in the folder, so a leftover temporary file or a published copy would
// show up beside memo.docx.
std::set<std::string> published_names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& item : fs::directory_iterator(folder)) names.insert(item.path().filename().string());
  return names;
}

TEST(PublishOfficeCopy, ACopyThatIsRefusedNeverTakesTheOutputsNameNorTouchesTheSource) {
  TempDir dir;
  fs::create_directory(dir / "src");
  const std::string source = copy_fixture(dir, "python-docx.docx", "src/memo.docx");
  const std::string original = read_file(source);
  auto package = read_package_entries(source);
  ASSERT_TRUE(package) << package.error().message;
  // A second path to the same folder, so via/memo.docx names the source without matching the
  // source's path string.
  fs::create_directory_symlink(dir / "src", dir / "via");

  struct Case {
    std::string what;
    Package package;
    std::string output;
    std::string code;
  } cases[] = {
      // Checked under the temporary name: a copy that cannot be inspected is never published.
      {"a copy without its main part",
       {{"[Content_Types].xml", "<Types/>", false}},
       dir / "src/new.docx",
       "generated_file_invalid"},
      // The output's folder leads to the source's: its name there is the source.
      {"the source through a link to its folder", *package, dir / "via/memo.docx", "output_would_overwrite_input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The hash passed is that of the untouched source, so neither case can be refused as
    // source_changed_during_apply.
    const auto published = publish_office_copy(c.package, source, sha256_hex(original), c.output);
    ASSERT_FALSE(published);
    EXPECT_EQ(published.error().code, c.code) << published.error().message;
    EXPECT_EQ(read_file(source), original);
    EXPECT_EQ(published_names(dir / "src"), std::set<std::string>{"memo.docx"});
  }
}

}  // namespace
}  // namespace tovalen

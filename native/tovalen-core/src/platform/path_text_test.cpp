/*
 * Table-driven checks of the lexical POSIX helpers and of the Windows path text rules, covering
 * separators, ".", "..", roots and case.
 */
#include "platform/path_text.h"

#include <gtest/gtest.h>

#include "platform/windows_path.h"

namespace tovalen::platform {
namespace {

TEST(PathText, ComponentEqualityIgnoresRepeatedTrailingAndDotOnly) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"/a/b", "/a//b/", true},
      {"/a/./b", "/a/b", true},
      {"/a/../b", "/b", false},  // ".." is compared as it stands
      {"/a/B", "/a/b", false},
      {"a/b", "/a/b", false},
  };
  // On failure, both paths are printed, so the failing row is identifiable.
  for (const Case& c : cases) EXPECT_EQ(same_path_text(c.a, c.b), c.equal) << c.a << " vs " << c.b;
}

TEST(PathText, NamesParentsAndLexicalNormalisation) {
  EXPECT_EQ(file_name("/x/notes.md").value_or("-"), "notes.md");
  EXPECT_EQ(file_name("/x/dir/").value_or("-"), "dir");
  EXPECT_FALSE(file_name("/"));
  EXPECT_FALSE(file_name("/x/.."));
  EXPECT_EQ(parent_path("/x/out.docx").value_or("-"), "/x");
  EXPECT_EQ(parent_path("/out.docx").value_or("-"), "/");
  EXPECT_FALSE(parent_path("/"));
  EXPECT_EQ(normalize_lexically("/a/./b/../c"), "/a/c");
  // The leading ".." has nothing before it and stays. "a" is pushed, then the last ".." removes
  // it.
  EXPECT_EQ(normalize_lexically("../a/.."), "..");
  EXPECT_EQ(normalize_lexically("a/.."), ".");
  EXPECT_EQ(join_path("/cwd", "rel/x"), "/cwd/rel/x");
  EXPECT_EQ(join_path("/cwd", "/abs"), "/abs");
}

TEST(WindowsPathRules, VerbatimPrefixIsRemoved) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {R"(\\?\C:\dir\file)", R"(C:\dir\file)"},
      {R"(\\?\UNC\server\share\file)", R"(\\server\share\file)"},
      {R"(C:\plain)", R"(C:\plain)"},
      {"/home/user/a.docx", "/home/user/a.docx"},
      {R"(\\server\share)", R"(\\server\share)"},
  };
  for (const Case& c : cases) EXPECT_EQ(strip_verbatim_prefix(c.in), c.out);
  // The lone 0xFF byte is not valid UTF-8 and is shown as the three-byte UTF-8 replacement
  // character.
  EXPECT_EQ(display_path("/tmp/a\xFF.txt"), "/tmp/a\xEF\xBF\xBD.txt");
}

TEST(WindowsPathRules, DriveLetterCaseDoesNotCountOtherCaseDoes) {
  EXPECT_TRUE(same_windows_path_text(R"(c:\Docs\a.docx)", R"(C:\Docs\a.docx)"));
  // Backslashes and slashes count alike. Repeated separators, "." and a trailing separator are
  // ignored.
  EXPECT_TRUE(same_windows_path_text(R"(C:\Docs\\.\a.docx\)", "C:/Docs/a.docx"));
  EXPECT_FALSE(same_windows_path_text(R"(C:\docs\a.docx)", R"(C:\Docs\a.docx)"));
  // ".." is not resolved, so these two differ.
  EXPECT_FALSE(same_windows_path_text(R"(C:\Docs\..\a.docx)", R"(C:\a.docx)"));
}

}  // namespace
}  // namespace tovalen::platform

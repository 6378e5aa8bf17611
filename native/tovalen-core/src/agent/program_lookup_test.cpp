/*
 * Tests the PATH search helpers as pure functions: PATHEXT parsing, entry splitting under the
 * Windows and POSIX rules, the extension test, and find_program over a table whose hit predicate
 * is membership in a fixed set of names, so the Windows rules run without touching a disk. Only
 * find_on_path is tested against real files, in a fixture folder with PATH set through the
 * fixture's environment.
 */
#include "agent/program_lookup.h"

#include <set>

#include <gtest/gtest.h>

#include "agent/agent_test_fixture.h"

namespace tovalen {
namespace {

namespace fs = std::filesystem;

TEST(PathextExtensions, SplitsDropsEmptiesAndLowerCasesAscii) {
  // Unset PATHEXT gives the default list lower-cased. In ";;.Cmd;;" the four empty items are
  // dropped, leaving one extension.
  EXPECT_EQ(pathext_extensions(std::nullopt), (std::vector<std::string>{".com", ".exe", ".bat", ".cmd"}));
  EXPECT_EQ(pathext_extensions(";;.Cmd;;"), (std::vector<std::string>{".cmd"}));
  // Only A-Z is lowered, so "X" becomes "x" while "Ä" stays as written.
  EXPECT_EQ(pathext_extensions(".PS1;.ÄX"), (std::vector<std::string>{".ps1", ".Äx"}));
  // An empty PATHEXT gives no extensions at all, unlike an unset one, which gives the default
  // list.
  EXPECT_TRUE(pathext_extensions("").empty());
}

TEST(PathextExtensions, InvalidUnicodeFallsBackToTheDefault) {
  // The "\xff" byte makes the value invalid UTF-8, so the whole value counts as unset and ".cmd"
  // is not kept on its own.
  EXPECT_EQ(windows_search_rules(std::string(".CMD\xff")).extensions,
            (std::vector<std::string>{".com", ".exe", ".bat", ".cmd"}));
}

TEST(SplitSearchPath, WindowsQuotesAndEmptyEntries) {
  const auto rules = windows_search_rules(std::nullopt);
  // Quoting keeps the ";" inside one entry, and the quote characters are dropped from it.
  EXPECT_EQ(split_search_path(R"("C:\a;b";C:\c)", rules), (std::vector<std::string>{R"(C:\a;b)", R"(C:\c)"}));
  // A leading and a trailing ";" each give an empty entry, so three entries in all.
  EXPECT_EQ(split_search_path(R"(;C:\x;)", rules), (std::vector<std::string>{"", R"(C:\x)", ""}));
  EXPECT_EQ(split_search_path("/a:/b", posix_search_rules()), (std::vector<std::string>{"/a", "/b"}));
  // POSIX rules do no quoting, so the ":" inside the quotes still splits and both quote characters
  // stay.
  EXPECT_EQ(split_search_path(R"("/a:b")", posix_search_rules()), (std::vector<std::string>{R"("/a)", R"(b")"}));
}

TEST(HasExtension, DotRules) {
  struct Case {
    const char* name;
    bool expected;
  } cases[] = {{"claude", false}, {"claude.exe", true}, {".profile", false}, {"..", false},
               {"a.b.c", true},   {"name.", true},      {"..x", true}};
  for (const auto& c : cases) EXPECT_EQ(has_extension(c.name), c.expected) << c.name;
}

// The Windows search, run against a set of names that exist as regular files.
TEST(FindProgram, WindowsRulesTable) {
  struct Case {
    const char* what;
    const char* name;
    std::optional<std::string> path;
    std::optional<std::string> pathext;
    std::set<std::string> files;
    std::optional<std::string> expected;
  };
  // In the ".Cmd" case the extension list is only ".cmd", so claude.exe is never tried and the
  // bare name wins. An empty entry joins to the bare "claude.exe" with no separator, and "C:\bin\"
  // gets no second "\".
  const std::vector<Case> cases = {
      {"no PATH", "claude", std::nullopt, std::nullopt, {R"(C:\bin\claude.exe)"}, std::nullopt},
      {".exe precedes .cmd in the default list", "claude", R"(C:\bin)", std::nullopt,
       {R"(C:\bin\claude.cmd)", R"(C:\bin\claude.exe)"}, R"(C:\bin\claude.exe)"},
      {"only the listed .cmd is tried before the bare name", "claude", R"(C:\bin)", ";;.Cmd;;",
       {R"(C:\bin\claude.exe)", R"(C:\bin\claude)"}, R"(C:\bin\claude)"},
      {"an extension-less file alone", "claude", R"(C:\bin)", std::nullopt, {R"(C:\bin\claude)"}, R"(C:\bin\claude)"},
      {"the .cmd file before the bare name", "claude", R"(C:\bin)", std::nullopt,
       {R"(C:\bin\claude)", R"(C:\bin\claude.cmd)"}, R"(C:\bin\claude.cmd)"},
      {"the earlier entry wins", "codex", R"(C:\one;C:\two)", std::nullopt,
       {R"(C:\one\codex.exe)", R"(C:\two\codex.exe)"}, R"(C:\one\codex.exe)"},
      {"a quoted entry with ; inside is one directory", "codex", R"("C:\a;b";C:\c)", std::nullopt,
       {R"(C:\a;b\codex.exe)", R"(C:\c\codex.exe)"}, R"(C:\a;b\codex.exe)"},
      {"a name with an extension is taken as it is", "codex.exe", R"(C:\bin)", std::nullopt,
       {R"(C:\bin\codex.exe)", R"(C:\bin\codex.exe.com)"}, R"(C:\bin\codex.exe)"},
      {"an empty entry stays relative", "claude", R"(;C:\bin)", std::nullopt,
       {"claude.exe", R"(C:\bin\claude.exe)"}, "claude.exe"},
      {"an entry ending in a separator", "claude", R"(C:\bin\)", std::nullopt, {R"(C:\bin\claude.exe)"},
       R"(C:\bin\claude.exe)"},
  };
  for (const Case& c : cases) {
    // The rules are rebuilt for each case from its own PATHEXT.
    const auto found = find_program(c.name, c.path, windows_search_rules(c.pathext),
                                    [&](const std::string& p) { return c.files.count(p) > 0; });
    EXPECT_EQ(found, c.expected) << c.what;
  }
}

// Gives the tests a scratch folder (root_) and a PATH that can be set and unset (env_).
class FindOnPath : public testing::FakeAgentFixture {};

TEST_F(FindOnPath, TakesTheFirstExecutableRegularFile) {
  const fs::path first = root_ / "first", second = root_ / "second", third = root_ / "third";
  for (const auto& dir : {first, second, third}) fs::create_directory(dir);
  testing::write_file(first / "claude", "#!/bin/sh\n", fs::perms(0644));  // not executable
  fs::create_directory(second / "claude");                                // a directory
  testing::write_file(third / "claude", "#!/bin/sh\n", fs::perms(0755));
  // The returned path is the link's own path under first, not the file it points to.
  fs::create_symlink(third / "claude", first / "codex");                  // a link to a program

  env_.set("PATH", first.string() + ":" + second.string() + ":" + third.string());
  // first/claude is not executable and second/claude is a directory, so the search goes on to
  // third.
  EXPECT_EQ(find_on_path("claude"), (third / "claude").string());
  EXPECT_EQ(find_on_path("codex"), (first / "codex").string());
  EXPECT_EQ(find_on_path("missing"), std::nullopt);

  // With PATH unset nothing is found, even though third/claude still exists.
  env_.unset("PATH");
  EXPECT_EQ(find_on_path("claude"), std::nullopt);
}

}  // namespace
}  // namespace tovalen

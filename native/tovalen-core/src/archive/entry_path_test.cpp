#include "archive/entry_path.h"

#include <gtest/gtest.h>

namespace tovalen {
namespace {

using V = EntryPathVerdict;

TEST(EntryPath, NamesThatExtractionWritesToOnePathShareAKey) {
  struct Case {
    std::string name;
    std::string key;
  } cases[] = {
      {"d/e", "d/e"}, {"d\\e", "d/e"}, {"d//e", "d/e"}, {"./d/./e", "d/e"}, {"d\\.\\e", "d/e"},
      {"d/", "d"}, {"d\\", "d"}, {"./d//", "d"}, {"c", "c"}, {"./c", "c"}, {"C", "C"},
      {"", ""}, {".", ""}, {"./", ""},
      // What extraction refuses keeps what makes it refused, so it never meets a name it writes.
      {"/a", "/a"}, {"\\a", "/a"}, {"//a", "/a"}, {"C:\\x", "C:/x"}, {"a/../b", "a/../b"},
  };
  for (const Case& c : cases) EXPECT_EQ(entry_path_key(c.name), c.key) << c.name;
}

TEST(EntryPath, NamesAreSplitOrRefusedAsWindowsReadsThem) {
  struct Case {
    std::string name;
    V verdict;
    std::vector<std::string> components;
  } cases[] = {
      {"a.txt", V::Inside, {"a.txt"}},
      {"docs/a.txt", V::Inside, {"docs", "a.txt"}},
      {"docs/", V::Inside, {"docs"}},
      {"a\\b", V::Inside, {"a", "b"}},
      {"dir\\sub\\", V::Inside, {"dir", "sub"}},
      {"./a", V::Inside, {"a"}},
      {"a/./b.txt", V::Inside, {"a", "b.txt"}},
      {"a//b", V::Inside, {"a", "b"}},
      {"a/C:x", V::Inside, {"a", "C:x"}},  // a drive prefix only counts at the start
      {"1:x", V::Inside, {"1:x"}},
      {"...", V::Inside, {"..."}},
      {"..a/b..", V::Inside, {"..a", "b.."}},
      {"../x", V::Escapes, {}},
      {"..\\x", V::Escapes, {}},
      {"..", V::Escapes, {}},
      {"a/../b", V::Escapes, {}},  // stays inside, still refused
      {"a/..", V::Escapes, {}},
      {"/etc/x", V::Escapes, {}},
      {"\\tmp\\x", V::Escapes, {}},
      {"//server/share/x", V::Escapes, {}},
      {"\\\\?\\C:\\x", V::Escapes, {}},
      {"C:\\x", V::Escapes, {}},
      {"C:/x", V::Escapes, {}},
      {"C:x", V::Escapes, {}},
      {"c:", V::Escapes, {}},
      {"./../x", V::Escapes, {}},
      {"", V::NoName, {}},
      {".", V::NoName, {}},
      {"./", V::NoName, {}},
      {"././/.\\", V::NoName, {}},
  };
  for (const Case& c : cases) {
    const EntryPath got = split_entry_name(c.name);
    EXPECT_EQ(got.verdict, c.verdict) << c.name;
    EXPECT_EQ(got.components, c.components) << c.name;
  }
}

TEST(EntryPath, DirectoryNamesEndInEitherSlash) {
  EXPECT_TRUE(names_directory("docs/"));
  EXPECT_TRUE(names_directory("docs\\"));
  EXPECT_FALSE(names_directory("docs"));
  EXPECT_FALSE(names_directory(""));
}

TEST(EntryPath, LexicalNormalisation) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"/w/out/../out2", "/w/out2"},
      {"/w/./a//b/", "/w/a/b"},
      {"/..", "/"},
      {"a/..", "."},
      {"..", ".."},
      {"../..", "../.."},  // never collapsed: it names a folder two levels up
      {"a/../../b", "../b"},
      {"", "."},
  };
  for (const Case& c : cases) EXPECT_EQ(normalize_path_lexically(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace tovalen

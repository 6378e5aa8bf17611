/*
 * Checks path_below and folder_of on absolute, root and relative paths, and that PreviewFolders
 * keeps the first binding and forgets the least recently used preview once more than kRemembered
 * are bound.
 */
#include "preview_folders.h"

#include <gtest/gtest.h>

namespace tovalen::webview {
namespace {

TEST(PreviewFolders, APathIsBelowItsPreviewsFolderByItsNameOrNot) {
  struct Case {
    const char* path;
    const char* folder;
    std::optional<std::string> below;
  } cases[] = {
      {"/home/u/site/index.html", "/home/u/site", "index.html"},
      {"/home/u/site/img/a.png", "/home/u/site", "img/a.png"},
      {"/home/u/site twin/a.png", "/home/u/site", std::nullopt},
      {"/home/u/sitea.png", "/home/u/site", std::nullopt},
      {"/home/u/site/", "/home/u/site", std::nullopt},
      {"/index.html", "/", "index.html"},
      {"/etc/passwd", "/", "etc/passwd"},
      {"page.html", ".", "page.html"},
      {"img/a.png", ".", "img/a.png"},
      {"docs/a.html", "docs", "a.html"},
      {"docs/img/a.png", "docs", "img/a.png"},
  };
  for (const Case& c : cases) {
    // A twin folder whose name begins the same, and the folder's own path with a trailing slash,
    // both give nullopt.
    EXPECT_EQ(path_below(c.folder, c.path), c.below) << c.path;
  }
  EXPECT_EQ(folder_of("/home/u/site/index.html"), "/home/u/site");
  EXPECT_EQ(folder_of("/index.html"), "/");
  EXPECT_EQ(folder_of("index.html"), ".");
  EXPECT_EQ(folder_of("docs/a.html"), "docs");
  EXPECT_EQ(path_below(folder_of("/home/u/site/index.html"), "/home/u/site/index.html"), "index.html");
}

TEST(PreviewFolders, TheFirstBindingStaysAndTheLeastRecentlyUsedIsForgotten) {
  PreviewFolders folders;
  folders.bind("p1", {"/a", "a.html", nullptr});
  folders.bind("p1", {"/b", "b.html", nullptr});
  ASSERT_NE(folders.find("p1"), nullptr);
  EXPECT_EQ(folders.find("p1")->folder, "/a");
  // p1 plus these 63 bindings fill all kRemembered places exactly, leaving p1 at the back of the
  // list.
  for (std::size_t i = 0; i < PreviewFolders::kRemembered - 1; ++i) folders.bind("q" + std::to_string(i), {"/q", "q.html", nullptr});
  EXPECT_NE(folders.find("p1"), nullptr);  // used last, so kept
  // This 65th binding pops the back of the list, which is q0, since the find of p1 just above
  // moved p1 to the front.
  folders.bind("new", {"/n", "n.html", nullptr});
  EXPECT_NE(folders.find("p1"), nullptr);
  EXPECT_EQ(folders.find("q0"), nullptr);
  EXPECT_EQ(folders.find("unknown"), nullptr);
}

}  // namespace
}  // namespace tovalen::webview

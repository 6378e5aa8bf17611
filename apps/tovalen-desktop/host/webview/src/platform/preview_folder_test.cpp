#include "platform/preview_folder.h"

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tovalen::webview::platform {
namespace {

namespace fs = std::filesystem;

class PreviewFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tovalen-preview-folder-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    base_ = pattern;
    site_ = base_ / "站点";
    fs::create_directories(site_ / "img");
    std::ofstream(site_ / "page.html") << "<p>page</p>";
    std::ofstream(site_ / "img" / "a.png") << "picture";
    std::ofstream(base_ / "outside.txt") << "outside";
  }
  void TearDown() override { fs::remove_all(base_); }

  std::shared_ptr<const PreviewFolder> open_site() {
    int status = 0;
    std::string error;
    auto folder = PreviewFolder::open(site_.string(), status, error);
    EXPECT_NE(folder, nullptr) << error;
    return folder;
  }

  fs::path base_;
  fs::path site_;
};

TEST_F(PreviewFolderTest, OnlyWhatReallyLiesWithinTheFolderIsServed) {
  fs::create_symlink("/etc/passwd", site_ / "passwd.txt");
  fs::create_symlink("/etc", site_ / "etc");
  fs::create_symlink("/", site_ / "root");
  fs::create_symlink("../outside.txt", site_ / "up.txt");
  fs::create_symlink("/proc/self/root", site_ / "self-root");
  fs::create_symlink("img/a.png", site_ / "alias.png");
  fs::create_symlink("img", site_ / "pictures");
  fs::create_symlink(site_ / "img" / "a.png", site_ / "absolute alias.png");
  const auto folder = open_site();
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->real_path(), fs::canonical(site_).string());
  struct Case {
    const char* relative;
    int status;
  } cases[] = {
      {"page.html", 200},
      {"img/a.png", 200},
      {"alias.png", 200},    // a link that stays inside leads where it points
      {"pictures/a.png", 200},
      {"passwd.txt", 403},   // a file link out
      {"etc/passwd", 403},   // a folder link out
      {"root/etc/passwd", 403},
      {"up.txt", 403},       // a relative link climbing out
      {"self-root/etc/passwd", 403},
      {"absolute alias.png", 403},  // absolute, so resolved from outside, whatever it names
      {"missing.png", 404},
      {"img", 404},          // a folder is no file to serve
  };
  for (const Case& c : cases) {
    const OpenedLocalFile file = folder->open_file(c.relative);
    EXPECT_EQ(file.status, c.status) << c.relative << ": " << file.error;
    EXPECT_EQ(file.fd >= 0, c.status == 200) << c.relative;
    if (c.status == 403) EXPECT_EQ(file.error, "文件不在网页所在的文件夹中") << c.relative;
  }
}

TEST_F(PreviewFolderTest, FoldersSwappedForLinksAfterTheFolderWasOpenedLeadNowhere) {
  const auto folder = open_site();
  ASSERT_NE(folder, nullptr);
  // A folder below it becomes a link out.
  fs::rename(site_ / "img", site_ / "img-before");
  fs::create_symlink("/etc", site_ / "img");
  EXPECT_EQ(folder->open_file("img/passwd").status, 403);
  // The folder itself becomes a link elsewhere: its files are still those it held.
  fs::rename(site_, base_ / "moved");
  fs::create_symlink("/etc", site_);
  EXPECT_EQ(folder->open_file("passwd").status, 404);
  const OpenedLocalFile page = folder->open_file("page.html");
  EXPECT_EQ(page.status, 200) << page.error;
  EXPECT_EQ(page.size, 11u);
}

TEST_F(PreviewFolderTest, TheChosenFileIsFollowedWhereverItsLinkLeads) {
  fs::create_symlink(base_ / "outside.txt", site_ / "chosen.txt");
  const auto folder = open_site();
  ASSERT_NE(folder, nullptr);
  const OpenedLocalFile chosen = folder->open_chosen_file("chosen.txt");
  EXPECT_EQ(chosen.status, 200) << chosen.error;
  EXPECT_EQ(chosen.size, 7u);
  EXPECT_EQ(folder->open_file("chosen.txt").status, 403);
  int status = 0;
  std::string error;
  EXPECT_EQ(PreviewFolder::open((base_ / "none").string(), status, error), nullptr);
  EXPECT_EQ(status, 404);
}

}  // namespace
}  // namespace tovalen::webview::platform

#include "platform/local_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tovalen::webview::platform {
namespace {

namespace fs = std::filesystem;

class LocalFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tovalen-local-file-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(LocalFile, ARegularFileOpensWithItsSizeAndCanBeReadFromAnOffset) {
  const fs::path file = dir_ / "合同 1.txt";
  std::ofstream(file) << "0123456789";
  OpenedLocalFile opened = open_regular_file(file.string());
  ASSERT_GE(opened.fd, 0) << opened.error;
  EXPECT_EQ(opened.status, 200);
  EXPECT_EQ(opened.size, 10u);
  ASSERT_TRUE(seek_to(opened.fd, 7));
  char rest[8] = {};
  EXPECT_EQ(::read(opened.fd, rest, sizeof rest), 3);
  EXPECT_STREQ(rest, "789");
}

TEST_F(LocalFile, NothingButARegularFileIsServed) {
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  fs::create_directory(dir_ / "folder");
  fs::create_symlink(dir_ / "missing", dir_ / "dangling");
  struct Case {
    fs::path path;
    int status;
  } cases[] = {
      {dir_ / "folder", 404},
      {dir_ / "nothing.txt", 404},
      {dir_ / "pipe", 404},  // would block a reader forever; never opened
      {dir_ / "dangling", 404},
      {"/dev/null", 404},
      {dir_ / "nothing" / "below", 404},
  };
  for (const Case& c : cases) {
    const auto started = std::chrono::steady_clock::now();
    const OpenedLocalFile opened = open_regular_file(c.path.string());
    EXPECT_EQ(opened.fd, -1) << c.path;
    EXPECT_EQ(opened.status, c.status) << c.path;
    EXPECT_FALSE(opened.error.empty()) << c.path;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << c.path;
  }
}

TEST_F(LocalFile, AFileWithoutReadPermissionIs403) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const fs::path file = dir_ / "secret.txt";
  std::ofstream(file) << "x";
  fs::permissions(file, fs::perms::none);
  EXPECT_EQ(open_regular_file(file.string()).status, 403);
}

}  // namespace
}  // namespace tovalen::webview::platform

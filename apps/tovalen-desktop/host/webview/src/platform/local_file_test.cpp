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

TEST_F(LocalFile, ARegularFileOpensWithItsSize) {
  const fs::path file = dir_ / "合同 1.txt";
  std::ofstream(file) << "0123456789";
  OpenedLocalFile opened = open_regular_file(file.string());
  ASSERT_GE(opened.fd, 0) << opened.error;
  EXPECT_EQ(opened.status, 200);
  EXPECT_EQ(opened.size, 10u);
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

TEST_F(LocalFile, AFileWhoseSizeSaysNothingOfWhatItYieldsIsNotServed) {
  struct Case {
    const char* path;
    const char* why;
  } cases[] = {
      {"/proc/self/environ", "读取时却有数据"},  // size 0, served whole before
      {"/proc/self/pagemap", "读取时却有数据"},  // size 0, never ends
      {"/proc/self/status", "读取时却有数据"},
      {"/sys/devices/system/cpu/online", "系统伪文件"},   // reports 4096 bytes
      {"/sys/kernel/mm/transparent_hugepage/enabled", "系统伪文件"},
  };
  for (const Case& c : cases) {
    struct stat look {};
    if (::stat(c.path, &look) != 0 || !S_ISREG(look.st_mode)) continue;  // not on every system
    const OpenedLocalFile opened = open_regular_file(c.path);
    EXPECT_EQ(opened.fd, -1) << c.path;
    EXPECT_EQ(opened.status, 404) << c.path;
    EXPECT_NE(opened.error.find(c.why), std::string::npos) << c.path << ": " << opened.error;
  }
  std::ofstream(dir_ / "empty.txt");
  const OpenedLocalFile empty = open_regular_file((dir_ / "empty.txt").string());
  EXPECT_GE(empty.fd, 0) << empty.error;
  EXPECT_EQ(empty.size, 0u);
}

TEST(PseudoFileSystem, TheKernelsFileSystemsAreKnownByTypeAndDiskFileSystemsAreNot) {
  const std::pair<std::int64_t, bool> cases[] = {
      {0x9fa0, true},        // proc
      {0x62656572, true},    // sysfs
      {0x64626720, true},    // debugfs
      {0x74726163, true},    // tracefs
      {0x63677270, true},    // cgroup2
      {0x27e0eb, true},      // cgroup
      {0x62656570, true},    // configfs
      {0xEF53, false},       // ext4
      {0x01021994, false},   // tmpfs
      {0x58465342, false},   // xfs
      {0x9123683E, false},   // btrfs
      {0x794c7630, false},   // overlay
      {0x65735546, false},   // fuse: a user's files, mounted from elsewhere
      {0x6969, false},       // nfs
  };
  for (const auto& [type, pseudo] : cases) EXPECT_EQ(is_pseudo_file_system(type), pseudo) << std::hex << type;
}

TEST_F(LocalFile, BytesAreReadFromAnOffsetWithoutMovingThePosition) {
  const fs::path file = dir_ / "text.txt";
  std::ofstream(file) << "0123456789";
  OpenedLocalFile opened = open_regular_file(file.string());
  ASSERT_EQ(::lseek(opened.fd, 4, SEEK_SET), 4);
  EXPECT_EQ(read_bytes_at(opened.fd, 0, 3), "012");
  EXPECT_EQ(read_bytes_at(opened.fd, 7, 64), "789");
  EXPECT_EQ(read_bytes_at(opened.fd, 0, 64), "0123456789");
  EXPECT_EQ(read_bytes_at(opened.fd, 10, 4), "");
  EXPECT_EQ(read_bytes_at(opened.fd, std::uint64_t{1} << 62, 4), "");
  char next = 0;
  EXPECT_EQ(::read(opened.fd, &next, 1), 1);
  EXPECT_EQ(next, '4');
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

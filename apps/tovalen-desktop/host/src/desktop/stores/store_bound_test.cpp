// A store file larger than kAnnotationsMaxBytes is refused by its size at start, at a read and
// at a save: none of them costs memory in proportion to it. The first save moves it aside whole
// (the same file, renamed: never copied, cut or written over) and tells the user why. A save
// whose file would pass the bound is refused.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "desktop/stores/annotation_file.h"
#include "desktop/stores/annotation_store.h"
#include "desktop/stores/set_aside_test_util.h"
#include "testing/temp_dir.h"

namespace tovalen::desktop {
namespace {

namespace fs = std::filesystem;
using tovalen::desktop::testing::set_aside_files;
using tovalen::testing::TempDir;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// A line of /proc/self/status ("VmHWM:", "VmRSS:") in bytes.
std::uint64_t status_bytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0) return std::stoull(line.substr(field.size())) * 1024;
  }
  return 0;
}

// Makes the peak resident memory the current one, so that VmHWM then tells what came after.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A store file of `size` bytes whose text is one entry "doc" holding a text of x's: valid JSON
// at any size. With `sparse` only its two ends are written (the middle reads as NUL bytes and
// costs no disk): a size past the bound is all the store can look at before reading.
std::string store_file(const TempDir& dir, std::uint64_t size, bool sparse) {
  const std::string head = "{\"doc\":\"";
  const std::string tail = "\"}";
  const std::string path = dir / "annotations.json";
  if (sparse) {
    dir.write("annotations.json", head);
    EXPECT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
  } else {
    dir.write("annotations.json", head + std::string(size - head.size() - tail.size(), 'x') + tail);
  }
  return path;
}

ino_t inode_of(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_ino;
}

std::uint64_t size_of(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return static_cast<std::uint64_t>(st.st_size);
}

TEST(AnnotationStoreBound, AFileOverTheBoundIsNeverReadAndTheFirstSaveKeepsItAsideWhole) {
  const struct {
    const char* name;
    std::uint64_t size;
    bool sparse;
    std::optional<std::string> backup;
    json saved;  // the main file after the save
  } cases[] = {
      {"300 MB", 300'000'000, true, std::nullopt, {{"k", "v"}}},
      {"300 MB beside a good backup", 300'000'000, true, R"({"doc":"from backup"})",
       {{"doc", "from backup"}, {"k", "v"}}},
      {"one byte over the bound", kAnnotationsMaxBytes + 1, false, std::nullopt, {{"k", "v"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = store_file(dir, c.size, c.sparse);
    if (c.backup) dir.write("annotations.json.bak", *c.backup);
    const ino_t inode = inode_of(path);
    reset_peak();
    const std::uint64_t before = status_bytes("VmRSS:");

    std::optional<std::string> notice;
    AnnotationStore store(path, load_annotation_map(path, platform::system_file_system(), &notice));
    if (notice) store.hold_notice(*notice);
    EXPECT_EQ(store.get("doc"), c.backup ? std::optional<std::string>("from backup") : std::nullopt);
    ASSERT_FALSE(store.set("k", "v"));
    if (c.sparse) EXPECT_LT(status_bytes("VmHWM:") - before, 64 * kMiB);

    EXPECT_TRUE(annotations_load(path) == c.saved);  // a failure would print 32 MiB
    const std::vector<std::string> asides = set_aside_files(path);
    ASSERT_EQ(asides.size(), 1u);
    EXPECT_EQ(inode_of(asides[0]), inode);
    EXPECT_EQ(size_of(asides[0]), c.size);
    EXPECT_EQ(store.take_notice(),
              "标注存储文件过大（超过 32 MiB 的上限），未读取，原文件已保留为 " + asides[0] + "；其中的标注未能载入");
    EXPECT_FALSE(store.take_notice());
  }
}

TEST(AnnotationStoreBound, NoSaveWritesAFileLargerThanTheBound) {
  TempDir dir;
  const std::string path = dir / "annotations.json";
  // What a window knew before the bound was there: written back, it would pass it.
  AnnotationStore store(path, json{{"doc", std::string(kAnnotationsMaxBytes - 16, 'x')}});
  const std::optional<Rejection> refused = store.set("k", "v");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->message, "标注存储已满：保存后将超过 32 MiB 的上限，这次修改没有保存；删除不再需要的标注后可再保存");
  EXPECT_FALSE(store.get("k"));
  EXPECT_FALSE(fs::exists(path));

  // A change that makes it smaller is saved.
  ASSERT_FALSE(store.set("doc", "[]"));
  EXPECT_EQ(annotations_load(path), json({{"doc", "[]"}}));
}

}  // namespace
}  // namespace tovalen::desktop

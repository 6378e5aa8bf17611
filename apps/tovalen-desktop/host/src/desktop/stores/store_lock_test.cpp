#include "desktop/stores/store_lock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "desktop/stores/annotation_file.h"
#include "desktop/stores/annotation_store.h"
#include "testing/temp_dir.h"

namespace tovalen::desktop {
namespace {

using namespace std::chrono_literals;
using tovalen::testing::read_file;
using tovalen::testing::TempDir;

// A lock held by another open of the lock file (another process holds it the same way): a
// save waits for it only so long, then refuses with nothing of its change kept; a lock let go
// within the patience is taken.
TEST(StoreLock, ASaveWaitsForAnotherHolderOnlySoLong) {
  TempDir dir;
  const std::string path = dir.write("annotations.json", R"({"doc":"old"})");
  const std::string lock_path = dir / "annotations.json.lock";
  platform::FileSystem& files = platform::system_file_system();

  platform::FileLock held;
  ASSERT_FALSE(files.lock_exclusive(lock_path, held));
  platform::FileLock second;
  std::optional<platform::FsError> busy = lock_within(files, lock_path, second, 150ms);
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->code, EWOULDBLOCK);

  AnnotationStore store(path, json::object(), files, 300ms);
  const auto started = std::chrono::steady_clock::now();
  const std::optional<Rejection> refused = store.set("doc", "new");
  EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->message, "标注存储正忙：另一个窗口或程序正在使用它，这次修改没有保存，请稍后再试");
  EXPECT_EQ(read_file(path), R"({"doc":"old"})");
  EXPECT_EQ(store.get("doc"), "old");
  EXPECT_FALSE(std::filesystem::exists(dir / "annotations.json.tmp"));

  // Let go while the next save is still trying: that save goes through.
  std::thread release([&] {
    std::this_thread::sleep_for(100ms);
    held = platform::FileLock();
  });
  AnnotationStore patient(path, json::object(), files, 10s);
  EXPECT_FALSE(patient.set("doc", "new"));
  release.join();
  EXPECT_EQ(annotations_load(path), json({{"doc", "new"}}));
}

// Before the window shows, a start that would restore the backup does not wait for a lock held
// elsewhere: it answers the backup's entries and leaves the main file for the first save.
TEST(StoreLock, AStartNeverWaitsForTheLock) {
  TempDir dir;
  const std::string path = dir.write("annotations.json", "{,");
  dir.write("annotations.json.bak", R"({"doc":"bak"})");
  platform::FileLock held;
  ASSERT_FALSE(platform::system_file_system().lock_exclusive(dir / "annotations.json.lock", held));
  std::optional<std::string> notice;
  EXPECT_EQ(load_annotation_map(path, platform::system_file_system(), &notice), json({{"doc", "bak"}}));
  EXPECT_EQ(read_file(path), "{,");
  EXPECT_FALSE(notice);
}

}  // namespace
}  // namespace tovalen::desktop

// A save of either store ended by the process's death at each of its file operations (before
// it, or halfway through a write): what loads afterwards is the old or the new content, never
// nothing, and the stored key survives every interrupted save.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "desktop/platform/scripted_file_system_test_util.h"
#include "desktop/stores/ai_settings_store.h"
#include "desktop/stores/annotation_file.h"
#include "desktop/stores/annotation_store.h"
#include "testing/temp_dir.h"

namespace tovalen::desktop {
namespace {

namespace fs = std::filesystem;

// Runs `save` in a child whose file system ends the child at operation `at` (halfway through
// it for a write when `halfway`). True when the child got that far, false when the save
// finished before operation `at`.
bool interrupted_save(int at, bool halfway, const std::function<void(platform::FileSystem&)>& save) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    testing::ScriptedFileSystem files;
    files.exit_at = at;
    files.exit_halfway = halfway;
    save(files);
    ::_exit(3);  // finished without reaching operation `at`
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  return WEXITSTATUS(status) == 0;
}

TEST(StoreCrash, AnnotationsKeepAWholeMainFileThroughEveryInterruption) {
  for (bool halfway : {false, true}) {
    int interrupted = 0;
    for (int at = 0;; ++at) {
      SCOPED_TRACE(std::to_string(at) + (halfway ? " halfway" : ""));
      tovalen::testing::TempDir dir;
      const std::string path = dir / "annotations.json";
      {
        AnnotationStore store(path, json::object());
        ASSERT_FALSE(store.set("doc", "old"));
      }
      dir.write("annotations.json.bak", "{\"doc\":\"older\"}");  // left by an earlier run
      const bool reached = interrupted_save(at, halfway, [&](platform::FileSystem& files) {
        AnnotationStore store(path, load_annotation_map(path), files);
        (void)store.set("doc", "new");
      });
      if (!reached) break;
      ++interrupted;
      // The main file by itself holds the old or the new content: a window starting or reading
      // at that moment needs no backup.
      const std::optional<json> main = annotations_load(path);
      ASSERT_TRUE(main) << "no whole annotations.json";
      EXPECT_TRUE(main->value("doc", "") == "old" || main->value("doc", "") == "new") << main->dump();
      EXPECT_EQ(load_annotation_map(path), *main);
      // The lock died with the process: the next save neither waits nor loses the entry.
      AnnotationStore next(path, load_annotation_map(path));
      ASSERT_FALSE(next.set("other", "o"));
      EXPECT_EQ(annotations_load(path)->value("doc", ""), main->value("doc", ""));
      EXPECT_FALSE(std::filesystem::exists(path + ".bak"));
    }
    EXPECT_GE(interrupted, 5);  // every operation of the save was interrupted in turn
  }
}

TEST(StoreCrash, SettingsAndKeyLoadTheOldOrTheNewValuesAfterEveryInterruption) {
  const auto input = [](const char* model, const char* key) {
    AiSettingsInput in;
    in.settings = AiSettings{"p", model, "https://e/v1", 60, "json_schema", std::nullopt};
    in.apiKey.emplace();
    in.apiKey->buffer() = key;
    return in;
  };
  for (bool halfway : {false, true}) {
    int interrupted = 0;
    for (int at = 0;; ++at) {
      SCOPED_TRACE(std::to_string(at) + (halfway ? " halfway" : ""));
      tovalen::testing::TempDir dir;
      auto protector = std::shared_ptr<platform::KeyProtector>(platform::master_key_protector(dir / "keys"));
      const auto store_with = [&](platform::FileSystem& files) {
        return AiSettingsStore(dir / "cfg/ai-settings.json", dir / "cfg/ai-key.dpapi", protector, files);
      };
      ASSERT_TRUE(std::holds_alternative<json>(store_with(platform::system_file_system()).save(input("old", "sk-old"))));

      const bool reached = interrupted_save(at, halfway, [&](platform::FileSystem& files) {
        (void)store_with(files).save(input("new", "sk-new"));
      });
      if (!reached) break;
      ++interrupted;
      const AiSettings loaded = ai_settings_load(dir / "cfg/ai-settings.json");
      EXPECT_TRUE(loaded.model == "old" || loaded.model == "new") << loaded.model;
      std::variant<SecretText, std::string> key = store_with(platform::system_file_system()).unprotect_api_key();
      ASSERT_TRUE(std::holds_alternative<SecretText>(key)) << std::get<std::string>(key);
      const std::string_view text = std::get<SecretText>(key).view();
      EXPECT_TRUE(text == "sk-old" || text == "sk-new") << text;
    }
    EXPECT_GE(interrupted, 6);
  }
}

}  // namespace
}  // namespace tovalen::desktop

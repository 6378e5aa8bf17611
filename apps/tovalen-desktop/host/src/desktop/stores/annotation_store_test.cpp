/*
 * Tests the annotation store against real files in a temporary folder and against a scripted file
 * system that fails one step on demand. The cases cover the exact bytes written and the byte order
 * of keys. They check the strict loading rules and the start that falls back to the backup. They
 * also cover a save whose steps fail one by one, and stores in two windows or several forked
 * processes sharing one file. Since get rereads the disk, checks after a save see what was
 * written.
 */
#include "desktop/stores/annotation_store.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "desktop/platform/scripted_file_system_test_util.h"
#include "desktop/stores/annotation_file.h"
#include "testing/temp_dir.h"

namespace tovalen::desktop {
namespace {

namespace fs = std::filesystem;
using tovalen::testing::read_file;
using tovalen::testing::TempDir;

std::string message_of(const std::optional<Rejection>& r) { return r ? r->message : ""; }

TEST(AnnotationStore, FirstSaveCreatesTheFolderAndLeavesNoSiblings) {
  TempDir dir;
  const std::string path = dir / "config/app.tovalen.desktop/annotations.json";
  AnnotationStore store(path, json::object());
  EXPECT_FALSE(store.get("doc"));
  EXPECT_EQ(message_of(store.set("doc", "[1]")), "");
  EXPECT_EQ(read_file(path), "{\n  \"doc\": \"[1]\"\n}");
  // The rename consumes the temporary sibling, and a save never creates a backup.
  EXPECT_FALSE(fs::exists(path + ".tmp"));
  EXPECT_FALSE(fs::exists(path + ".bak"));
  EXPECT_EQ(store.get("doc"), "[1]");
  EXPECT_EQ(message_of(store.set("doc", "[2]")), "");
  EXPECT_EQ(store.get("doc"), "[2]");
  EXPECT_FALSE(fs::exists(path + ".bak"));
}

TEST(AnnotationStore, WritesTheFileByteForByte) {
  TempDir dir;
  const std::string path = dir / "annotations.json";
  // hand holds a number, not a text, present only in the start map.
  AnnotationStore store(path, json{{"hand", 7}});
  const std::string tricky = "引号\"反斜杠\\换行\n制表\t\x01 end";
  ASSERT_EQ(message_of(store.set("b", "2")), "");
  ASSERT_EQ(message_of(store.set("a", tricky)), "");
  ASSERT_EQ(message_of(store.set("A", "1")), "");
  ASSERT_EQ(message_of(store.set("", "empty key")), "");
  // Keys sort by bytes: the empty key first, then A (0x41) before a (0x61).
  EXPECT_EQ(read_file(path),
            "{\n  \"\": \"empty key\",\n  \"A\": \"1\",\n  \"a\": \"引号\\\"反斜杠\\\\换行\\n制表\\t\\u0001 end\",\n"
            "  \"b\": \"2\",\n  \"hand\": 7\n}");
  EXPECT_EQ(store.get("a"), tricky);
  // A value that is not a text is never answered, and survives every save.
  EXPECT_FALSE(store.get("hand"));
  // Removing a key that was never there still saves, and the number under hand is written back
  // unchanged.
  ASSERT_EQ(message_of(store.set("hand-other", std::nullopt)), "");
  EXPECT_EQ(annotations_load(path)->at("hand"), 7);

  // Removing every key, and removing a key that is not there, still rewrites the file.
  for (const char* key : {"", "A", "a", "b", "hand", "never"}) ASSERT_EQ(message_of(store.set(key, std::nullopt)), "");
  EXPECT_EQ(read_file(path), "{}");
  // With the file deleted, a save that changes nothing recreates it as {}.
  fs::remove(path);
  ASSERT_EQ(message_of(store.set("never", std::nullopt)), "");
  EXPECT_EQ(read_file(path), "{}");
}

TEST(AnnotationStore, KeysAreOrderedByTheirUtf8Bytes) {
  // é starts with byte 0xC3 and 中 with 0xE4, both above z at 0x7A, so they come last and in that
  // order.
  const json map = {{"b", "x"}, {"a", "x"}, {"A", "x"}, {"é", "x"}, {"z", "x"}, {"中", "x"}};
  EXPECT_EQ(*annotations_text(map),
            "{\n  \"A\": \"x\",\n  \"a\": \"x\",\n  \"b\": \"x\",\n  \"z\": \"x\",\n  \"é\": \"x\",\n  \"中\": \"x\"\n}");
}

// The outer object counts as a level: 126 arrays inside it make 127 levels and load, 127 arrays
// make 128 and are refused.
TEST(AnnotationFile, LoadsOnlyAStrictObject) {
  const struct {
    const char* name;
    std::string text;
    std::optional<json> map;
  } cases[] = {
      {"pretty file", "{\n  \"a\": \"1\"\n}", json{{"a", "1"}}},
      {"a repeated key keeps its last value", R"({"a":"1","a":"2"})", json{{"a", "2"}}},
      {"empty", "{}", json::object()},
      {"byte-order mark", "\xEF\xBB\xBF{}", std::nullopt},
      {"a second object", "{}{}", std::nullopt},
      {"not UTF-8", "{\"a\":\"\xFE\"}", std::nullopt},
      {"127 levels", "{\"a\":" + std::string(126, '[') + std::string(126, ']') + "}",
       json{{"a", json::parse(std::string(126, '[') + std::string(126, ']'))}}},
      {"128 levels", "{\"a\":" + std::string(127, '[') + std::string(127, ']') + "}", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(annotations_from_text(c.text), c.map) << c.name;
}

// A start takes a readable main file as it is. Otherwise a readable backup is copied under the
// main name byte for byte; with no readable backup the main file is left untouched and the map is
// empty.
TEST(AnnotationStoreLoad, FallsBackToTheBackupAndRestoresTheMainFile) {
  const std::string good = "{\n  \"doc\": \"from backup\"\n}";
  const struct {
    const char* name;
    std::optional<std::string> main;
    std::optional<std::string> backup;
    json map;
    std::optional<std::string> main_after;  // none: no main file
  } cases[] = {
      {"first start: nothing", std::nullopt, std::nullopt, json::object(), std::nullopt},
      {"a good main file", "{\"doc\":\"main\"}", good, json{{"doc", "main"}}, "{\"doc\":\"main\"}"},
      {"damaged main, good backup", "{\"doc\":", good, json{{"doc", "from backup"}}, good},
      {"main with a byte-order mark", "\xEF\xBB\xBF{}", good, json{{"doc", "from backup"}}, good},
      {"main ending in a second object", "{}{}", good, json{{"doc", "from backup"}}, good},
      {"no main, good backup", std::nullopt, good, json{{"doc", "from backup"}}, good},
      {"damaged main, no backup", "garbage", std::nullopt, json::object(), "garbage"},
      {"both damaged", "garbage", "{", json::object(), "garbage"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir / "annotations.json";
    if (c.main) dir.write("annotations.json", *c.main);
    if (c.backup) dir.write("annotations.json.bak", *c.backup);
    EXPECT_EQ(load_annotation_map(path), c.map);
    EXPECT_EQ(fs::exists(path), c.main_after.has_value());
    if (c.main_after) {
      EXPECT_EQ(read_file(path), *c.main_after);
    }
    if (c.backup) {
      // Loading never removes or rewrites the backup.
      EXPECT_EQ(read_file(path + ".bak"), *c.backup);  // the backup stays
    }
    EXPECT_FALSE(fs::exists(path + ".tmp"));
  }
}

// Each changing file operation of a save fails in turn: the answer is that step's message, the
// change is not kept, and what loads from disk is the old or the new content.
TEST(AnnotationStore, AFailedStepAnswersItsMessageAndKeepsNothingOfTheChange) {
  const std::string kErr = "Input/output error (os error 5)";
  const struct {
    std::string op;       // the failing operation, as logged
    std::string message;  // "" when the save still succeeds
    const char* on_disk;  // "old" or "new"
  } cases[] = {
      {"folders", "创建标注目录失败：" + kErr, "old"},
      {"lock annotations.json.lock", "锁定标注存储失败：" + kErr, "old"},
      {"write annotations.json.tmp", "写入临时标注文件失败：" + kErr, "old"},
      {"rename annotations.json.tmp annotations.json", "发布新标注失败：" + kErr, "old"},
      {"sync", "", "new"},
      {"remove annotations.json.bak", "", "new"},
  };
  // fail_at picks the step by its place in the log: folders, lock, temporary write, rename, folder
  // sync, backup removal, as the table lists.
  for (int index = 0; index < static_cast<int>(std::size(cases)); ++index) {
    const auto& c = cases[index];
    SCOPED_TRACE(c.op);
    TempDir dir;
    const std::string path = dir / "annotations.json";
    dir.write("annotations.json", "{\"doc\":\"old\",\"other\":\"kept\"}");
    dir.write("annotations.json.bak", "{\"doc\":\"older\"}");  // left by an earlier run
    testing::ScriptedFileSystem files;
    files.fail_at = index;
    // The start uses the real file system, so only the store's own operations reach the log.
    AnnotationStore store(path, load_annotation_map(path), files);

    EXPECT_EQ(message_of(store.set("doc", "new")), c.message);
    ASSERT_GT(files.log.size(), static_cast<std::size_t>(index));
    std::string failed = files.log[index];
    // Strips the temporary folder's prefix so the logged operation compares with the relative
    // names in the table.
    for (std::size_t at; (at = failed.find(dir.path() + "/")) != std::string::npos;) {
      failed.erase(at, dir.path().size() + 1);
    }
    EXPECT_EQ(failed.rfind(c.op, 0), 0u) << failed;
    // After a failure before the rename, get reads the old file again. A failing sync or backup
    // removal still leaves a saved change, since publish_temp ignores the sync and the removal's
    // result is discarded.
    EXPECT_EQ(store.get("doc"), c.message.empty() ? "new" : "old");
    EXPECT_EQ(store.get("other"), "kept");
    // annotations_load reads the main file only, so the backup's older value cannot stand in for
    // it.
    EXPECT_EQ(annotations_load(path).value_or(json()).value("doc", ""), c.on_disk);  // the main file alone
  }
}

// A folder stands where the backup goes: its removal fails, the failure is ignored, and the save
// succeeds.
TEST(AnnotationStore, ALeftoverBackupNeverFailsASave) {
  TempDir dir;
  const std::string path = dir / "annotations.json";
  dir.write("annotations.json", "{\"doc\":\"old\"}");
  dir.write("annotations.json.bak/inside", "a folder where the backup went");
  AnnotationStore store(path, load_annotation_map(path));
  EXPECT_EQ(message_of(store.set("doc", "new")), "");
  EXPECT_EQ(store.get("doc"), "new");
  EXPECT_EQ(read_file(path), "{\n  \"doc\": \"new\"\n}");
  EXPECT_FALSE(fs::exists(path + ".tmp"));
}

// Two windows, each with the map it loaded at start: every save merges its one change into
// what the other saved, and a read answers what is on disk.
TEST(AnnotationStore, WindowsSavingOneStoreKeepEachOthersEntries) {
  TempDir dir;
  const std::string path = dir / "annotations.json";
  dir.write("annotations.json", "{\"earlier\":\"e\",\"hand\":[1]}");
  // Both windows load the same file at start; any merging comes from each save rereading the disk
  // under the lock.
  AnnotationStore a(path, load_annotation_map(path));
  AnnotationStore b(path, load_annotation_map(path));
  const struct {
    AnnotationStore* store;
    const char* key;
    std::optional<std::string> value;
  } steps[] = {
      {&a, "a1", "1"}, {&b, "b1", "1"},         {&a, "a2", "2"}, {&b, "a1", "changed by b"},
      {&a, "b1", std::nullopt},                 {&b, "b2", "2"}, {&a, "never", std::nullopt},
  };
  // b changes a key only a wrote, and a removes b1, which it never loaded, so each save must start
  // from the other's last file.
  for (const auto& step : steps) ASSERT_EQ(message_of(step.store->set(step.key, step.value)), "") << step.key;
  const json expected = {{"a1", "changed by b"}, {"a2", "2"}, {"b2", "2"}, {"earlier", "e"}, {"hand", {1}}};
  EXPECT_EQ(annotations_load(path), expected);
  for (AnnotationStore* store : {&a, &b}) {
    EXPECT_EQ(store->get("a1"), "changed by b");
    EXPECT_EQ(store->get("b2"), "2");
    EXPECT_FALSE(store->get("b1"));
    EXPECT_EQ(store->entries(), expected);
  }
  // A file replaced by someone else is read again at the next kv_get.
  dir.write("annotations.json.tmp", "{\"a1\":\"outside\"}");
  fs::rename(path + ".tmp", path);
  // get finds bytes unlike those it last read and takes their map, so a2 is gone.
  EXPECT_EQ(a.get("a1"), "outside");
  EXPECT_FALSE(a.get("a2"));
}

// What a save merges into: the main file, else the backup (as a start would), else what the
// window last knew.
TEST(AnnotationStore, ASaveMergesIntoTheFirstFileThatReads) {
  const struct {
    const char* name;
    std::optional<std::string> main;
    std::optional<std::string> backup;
    json saved;
  } cases[] = {
      {"main", R"({"disk":"main"})", R"({"disk":"bak"})", {{"disk", "main"}, {"k", "v"}}},
      {"damaged main", "{\"disk\":", R"({"disk":"bak"})", {{"disk", "bak"}, {"k", "v"}}},
      {"no main", std::nullopt, R"({"disk":"bak"})", {{"disk", "bak"}, {"k", "v"}}},
      {"neither reads", "\xEF\xBB\xBF{}", "[]", {{"known", "start"}, {"k", "v"}}},
      {"nothing", std::nullopt, std::nullopt, {{"known", "start"}, {"k", "v"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir / "annotations.json";
    // The files appear only after construction, so the save's reread decides what it merges into.
    // A main file with a byte-order mark and a backup holding an array both fail, leaving the
    // start map.
    AnnotationStore store(path, json{{"known", "start"}});
    if (c.main) dir.write("annotations.json", *c.main);
    if (c.backup) dir.write("annotations.json.bak", *c.backup);
    ASSERT_EQ(message_of(store.set("k", "v")), "");
    EXPECT_EQ(annotations_load(path), c.saved);
    // A successful save removes the backup it may have merged from.
    EXPECT_FALSE(fs::exists(path + ".bak"));
  }
}

// Several processes save their own keys into one store at once while another keeps reading the
// file: every key of every writer is there at the end, and the reader never finds the main
// file missing or invalid.
TEST(AnnotationStore, ProcessesSavingAtOnceLoseNothing) {
  constexpr int kWriters = 4;
  constexpr int kSaves = 15;
  TempDir dir;
  const std::string path = dir / "annotations.json";
  // Creates the file before any child starts, so the reader's first load finds it.
  AnnotationStore(path, json::object()).set("start", "s");
  const auto run_child = [](const std::function<int()>& body) {
    const pid_t pid = ::fork();
    // The child leaves through _exit with the body's result, skipping atexit handlers and static
    // destructors inherited from the parent.
    if (pid == 0) ::_exit(body());
    return pid;
  };
  const std::string stop = dir / "stop";
  const pid_t reader = run_child([&] {
    int reads = 0;
    // Loads until stop appears and at least ten loads have been made. Any failing load, as a
    // missing or half-written main file would cause, ends the child with 1.
    while (!fs::exists(stop) || reads < 10) {
      if (!annotations_load(path)) return 1;
      ++reads;
    }
    return 0;
  });
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.push_back(run_child([&, w] {
      AnnotationStore store(path, load_annotation_map(path));
      for (int i = 0; i < kSaves; ++i) {
        const std::string key = "w" + std::to_string(w) + "-" + std::to_string(i);
        if (store.set(key, "first")) return 1;
        // Keys with i % 3 == 0 are removed again, those with 1 are rewritten to second, and those
        // with 2 stay first.
        if (i % 3 == 0 && store.set(key, std::nullopt)) return 1;  // removed again
        if (i % 3 == 1 && store.set(key, "second")) return 1;
      }
      return 0;
    }));
  }
  const auto exit_code = [](pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal reports 128 plus the signal number, never 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  };
  for (pid_t pid : writers) EXPECT_EQ(exit_code(pid), 0);
  // The reader is stopped only after every writer has exited, so it reads throughout all the
  // saves.
  dir.write("stop", "");
  EXPECT_EQ(exit_code(reader), 0) << "the reader found annotations.json missing or invalid";

  // Per writer, i = 0, 3, 6, 9, 12 are removed, five keys hold second and five first, so the file
  // ends with 4 × 10 = 40 writer keys plus start.
  json expected = {{"start", "s"}};
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kSaves; ++i) {
      if (i % 3 != 0) expected["w" + std::to_string(w) + "-" + std::to_string(i)] = i % 3 == 1 ? "second" : "first";
    }
  }
  EXPECT_EQ(annotations_load(path), expected);
}

}  // namespace
}  // namespace tovalen::desktop

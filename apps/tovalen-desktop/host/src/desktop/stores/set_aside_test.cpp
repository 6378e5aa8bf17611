#include "desktop/stores/set_aside.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "desktop/platform/scripted_file_system_test_util.h"
#include "desktop/stores/ai_settings_store.h"
#include "desktop/stores/annotation_file.h"
#include "desktop/stores/annotation_store.h"
#include "desktop/stores/set_aside_test_util.h"
#include "testing/temp_dir.h"

namespace tovalen::desktop {
namespace {

namespace fs = std::filesystem;
using tovalen::desktop::testing::set_aside_files;
using tovalen::testing::read_file;
using tovalen::testing::TempDir;

mode_t set_aside_mode(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(SetAside, NamesAFreeSiblingAndNeverReplacesOne) {
  const auto at = std::chrono::sys_days{std::chrono::December / 15 / 2026} + std::chrono::hours(9) +
                  std::chrono::minutes(30) + std::chrono::seconds(5);
  EXPECT_EQ(set_aside_name("/d/annotations.json", at), "/d/annotations.json.corrupt-20261215T093005Z");

  TempDir dir;
  std::vector<std::string> asides;
  for (const char* text : {"first", "second", "third"}) {
    const std::string path = dir.write("annotations.json", text);
    std::variant<std::string, platform::FsError> moved = set_aside(platform::system_file_system(), path);
    ASSERT_TRUE(std::holds_alternative<std::string>(moved)) << std::get<platform::FsError>(moved).text();
    asides.push_back(std::get<std::string>(moved));
    EXPECT_FALSE(fs::exists(path));
  }
  // Within one second the names differ by their suffix; each keeps its own bytes.
  std::sort(asides.begin(), asides.end());
  EXPECT_EQ(std::set<std::string>(asides.begin(), asides.end()).size(), 3u);
  std::multiset<std::string> texts;
  for (const std::string& aside : asides) texts.insert(read_file(aside));
  EXPECT_EQ(texts, (std::multiset<std::string>{"first", "second", "third"}));
}

// The first save over a main file that is there but does not read as a store moves it aside
// whole, with its mode, tells the user once, and publishes the store as it would have without
// that file; the damaged bytes are never lost.
TEST(AnnotationStoreDamagedFile, TheFirstSaveMovesItAsideAndTellsOnce) {
  const struct {
    const char* name;
    std::string main;
    std::optional<std::string> backup;
    json saved;  // the main file after the save
  } cases[] = {
      {"three entries and a stray comma", "{\"a\":\"1\",\"b\":\"2\",\"c\":\"3\",}", std::nullopt,
       {{"known", "start"}, {"k", "v"}}},
      {"a byte-order mark", "\xEF\xBB\xBF{\"a\":\"1\"}", std::nullopt, {{"known", "start"}, {"k", "v"}}},
      {"not UTF-8", "{\"a\":\"\xFE\"}", std::nullopt, {{"known", "start"}, {"k", "v"}}},
      {"empty", "", std::nullopt, {{"known", "start"}, {"k", "v"}}},
      {"damaged, good backup", "{\"a\":", R"({"disk":"bak"})", {{"disk", "bak"}, {"k", "v"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.write("annotations.json", c.main);
    ::chmod(path.c_str(), 0640);
    if (c.backup) dir.write("annotations.json.bak", *c.backup);
    AnnotationStore store(path, json{{"known", "start"}});
    EXPECT_FALSE(store.get("a"));  // what does not parse is never answered
    EXPECT_FALSE(store.take_notice());  // a read moves nothing

    ASSERT_FALSE(store.set("k", "v"));
    EXPECT_EQ(annotations_load(path), c.saved);
    const std::vector<std::string> asides = set_aside_files(path);
    ASSERT_EQ(asides.size(), 1u);
    EXPECT_EQ(read_file(asides[0]), c.main);
    EXPECT_EQ(set_aside_mode(asides[0]), 0640u);
    EXPECT_EQ(store.take_notice(), "标注存储文件已损坏，无法读取，原文件已保留为 " + asides[0] + "；其中的标注未能载入");
    EXPECT_FALSE(store.take_notice());

    ASSERT_FALSE(store.set("k2", "v2"));
    EXPECT_EQ(set_aside_files(path).size(), 1u);
    EXPECT_FALSE(store.take_notice());
  }
}

// A file that reads is never moved; neither is anything when the save fails before its new
// content is complete, nor when the move itself fails.
TEST(AnnotationStoreDamagedFile, NothingIsMovedUnlessTheNewFileIsReadyToTakeItsPlace) {
  const std::string kErr = "Input/output error (os error 5)";
  const struct {
    const char* name;
    std::string main;
    std::optional<int> fail_at;  // folders, lock, write tmp, rename_new, rename
    std::string message;
    bool moved;
  } cases[] = {
      {"a good file", R"({"a":"1"})", std::nullopt, "", false},
      {"the temporary file cannot be written", "{,", 2, "写入临时标注文件失败：" + kErr, false},
      {"the move fails", "{,", 3, "保留损坏的标注文件失败：" + kErr, false},
      {"moved, then the publish fails", "{,", 4, "发布新标注失败：" + kErr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.write("annotations.json", c.main);
    testing::ScriptedFileSystem files;
    files.fail_at = c.fail_at;
    AnnotationStore store(path, json::object(), files);
    const std::optional<Rejection> failure = store.set("k", "v");
    EXPECT_EQ(failure ? failure->message : "", c.message);
    EXPECT_EQ(set_aside_files(path).size(), c.moved ? 1u : 0u);
    if (!c.moved && c.fail_at) EXPECT_EQ(read_file(path), c.main);
    // A move that happened is told even though that save failed.
    EXPECT_EQ(store.take_notice().has_value(), c.moved);
  }
}

// At start a damaged main file beside a good backup is moved aside before the backup's bytes
// take its place; the store holds the notice for the first save's answer.
TEST(AnnotationStoreDamagedFile, AStartThatRestoresTheBackupKeepsTheDamagedFile) {
  TempDir dir;
  const std::string good = "{\n  \"doc\": \"from backup\"\n}";
  const std::string path = dir.write("annotations.json", "{\"doc\":\"lost?\",");
  dir.write("annotations.json.bak", good);
  std::optional<std::string> notice;
  EXPECT_EQ(load_annotation_map(path, platform::system_file_system(), &notice), json({{"doc", "from backup"}}));
  EXPECT_EQ(read_file(path), good);
  const std::vector<std::string> asides = set_aside_files(path);
  ASSERT_EQ(asides.size(), 1u);
  EXPECT_EQ(read_file(asides[0]), "{\"doc\":\"lost?\",");
  ASSERT_TRUE(notice);
  EXPECT_NE(notice->find(asides[0]), std::string::npos);
}

// The settings file follows the same rule: a file that is there but unusable is moved aside by
// the save that would replace it, and that save's view says so, once.
TEST(AiSettingsStoreDamagedFile, TheSaveMovesItAsideAndItsViewSaysSo) {
  const struct {
    const char* name;
    std::optional<std::string> file;
    bool moved;
  } cases[] = {
      {"no file", std::nullopt, false},
      {"a good file", R"({"provider":"a","model":"b","endpoint":"c"})", false},
      {"a stray comma", R"({"provider":"a","model":"b","endpoint":"c",})", true},
      {"no endpoint", R"({"provider":"a","model":"b"})", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir / "ai-settings.json";
    if (c.file) {
      dir.write("ai-settings.json", *c.file);
      ::chmod(path.c_str(), 0600);
    }
    AiSettingsStore store(path, dir / "ai-key.dpapi", platform::master_key_protector(dir / "keys"));
    AiSettingsInput input;
    input.settings = AiSettings{"p", "m", "https://e/v1", 60, "json_object", std::nullopt};
    const Outcome<json> saved = store.save(input);
    ASSERT_TRUE(std::holds_alternative<json>(saved)) << std::get<Rejection>(saved).message;
    const std::vector<std::string> asides = set_aside_files(path);
    ASSERT_EQ(asides.size(), c.moved ? 1u : 0u);
    json expected = store.view();
    EXPECT_EQ(expected["model"], "m");
    if (c.moved) {
      EXPECT_EQ(read_file(asides[0]), *c.file);
      EXPECT_EQ(set_aside_mode(asides[0]), 0600u);
      expected["notice"] = "AI 配置文件已损坏，无法读取，原文件已保留为 " + asides[0];
    }
    EXPECT_EQ(std::get<json>(saved), expected);
    const Outcome<json> again = store.save(input);
    EXPECT_FALSE(std::get<json>(again).contains("notice"));
    EXPECT_EQ(set_aside_files(path).size(), c.moved ? 1u : 0u);
  }
}

// A save that cannot write its new settings leaves the damaged file where it is, and the next
// save that can moves it aside and says so.
TEST(AiSettingsStoreDamagedFile, NothingIsMovedWhenTheNewFileCannotBeWritten) {
  TempDir dir;
  const std::string path = dir.write("ai-settings.json", "{,");
  testing::ScriptedFileSystem files;
  files.fail_at = 1;  // folders, write tmp
  AiSettingsInput input;
  input.settings = AiSettings{"p", "m", "https://e/v1", 60, "json_object", std::nullopt};
  {
    AiSettingsStore store(path, dir / "ai-key.dpapi", platform::master_key_protector(dir / "keys"), files);
    const Outcome<json> failed = store.save(input);
    ASSERT_TRUE(std::holds_alternative<Rejection>(failed));
    EXPECT_EQ(std::get<Rejection>(failed).message, "写入临时配置失败：Input/output error (os error 5)");
  }
  EXPECT_TRUE(set_aside_files(path).empty());
  EXPECT_EQ(read_file(path), "{,");

  AiSettingsStore store(path, dir / "ai-key.dpapi", platform::master_key_protector(dir / "keys"));
  const Outcome<json> saved = store.save(input);
  ASSERT_TRUE(std::holds_alternative<json>(saved));
  const std::vector<std::string> asides = set_aside_files(path);
  ASSERT_EQ(asides.size(), 1u);
  EXPECT_EQ(std::get<json>(saved)["notice"], "AI 配置文件已损坏，无法读取，原文件已保留为 " + asides[0]);
}

}  // namespace
}  // namespace tovalen::desktop

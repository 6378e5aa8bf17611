/*
 * Exercises AiSettingsStore against a fresh temporary folder, with a key protector whose material
 * lives in that folder. The cases cover a first start with nothing on disk, saving settings with
 * and without keys, unknown keys in the file, and refusals along with what each leaves behind.
 * They also cover keys that another protector cannot open, and the write-then-rename replacement
 * under scripted file-system failures and symbolic links. Each check builds a new store through
 * store(), which is enough because the store keeps only paths and reads the disk every time.
 */
#include "desktop/stores/ai_settings_store.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "desktop/platform/scripted_file_system_test_util.h"
#include "testing/temp_dir.h"

namespace tovalen::desktop {
namespace {

namespace fs = std::filesystem;
using tovalen::testing::read_file;

// By default the settings are valid (timeout 60, json_object, temperature 1.0). A given key is
// placed in the SecretText buffer, and `model` lets a case tell its saves apart when they are read
// back.
AiSettingsInput input(std::optional<std::string> key = std::nullopt, bool clear = false, std::string model = "m") {
  AiSettingsInput in;
  in.settings = AiSettings{"p", std::move(model), "https://e/v1", 60, "json_object", 1.0};
  if (key) {
    in.apiKey.emplace();
    in.apiKey->buffer() = *key;
  }
  in.clearApiKey = clear;
  return in;
}

// Success maps to the empty string, so ASSERT_EQ(rejection(...), "") reads as a check that the
// save went through.
std::string rejection(const Outcome<json>& r) { return std::holds_alternative<Rejection>(r) ? std::get<Rejection>(r).message : ""; }

class AiSettingsStoreTest : public ::testing::Test {
 protected:
  AiSettingsStore store(platform::FileSystem& files = platform::system_file_system()) {
    return AiSettingsStore(settings_path_, key_path_, protector_, files);
  }
  // Folds the error text into the result, so one comparison checks both the key and the reason
  // there is none.
  std::string key_text() {
    std::variant<SecretText, std::string> key = store().unprotect_api_key();
    if (auto* message = std::get_if<std::string>(&key)) return *message;
    return std::string(std::get<SecretText>(key).view());
  }

  tovalen::testing::TempDir dir_;
  std::string settings_path_ = dir_ / "config/app.tovalen.desktop/ai-settings.json";
  std::string key_path_ = dir_ / "config/app.tovalen.desktop/ai-key.dpapi";
  std::shared_ptr<platform::KeyProtector> protector_ = platform::master_key_protector(dir_ / "data/key-protector");
};

const std::string kNoKeyMessage = "尚未保存 API 密钥，请先打开 AI 设置";

TEST_F(AiSettingsStoreTest, AFirstStartShowsTheDefaultsAndHasNoKey) {
  EXPECT_EQ(store().view(), ai_settings_view_json(default_ai_settings(), false));
  EXPECT_EQ(key_text(), kNoKeyMessage);
  json service;
  EXPECT_EQ(store().fill_service(service), kNoKeyMessage);
  // None of these reads creates the configuration folder.
  EXPECT_FALSE(fs::exists(dir_ / "config"));
}

TEST_F(AiSettingsStoreTest, SavesSettingsAndKeyAndAnswersTheViewFromDisk) {
  const Outcome<json> saved = store().save(input(" sk-1 "));
  ASSERT_EQ(rejection(saved), "");
  EXPECT_EQ(std::get<json>(saved), ai_settings_view_json(input().settings, true));
  EXPECT_EQ(read_file(settings_path_), *ai_settings_file_text(input().settings));
  EXPECT_EQ(key_text(), " sk-1 ");  // exactly as typed
  struct stat st {};
  ASSERT_EQ(::stat(key_path_.c_str(), &st), 0);
  // The key file is owner-only: read and write for the owner, nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Both temporary siblings are gone once their renames succeed.
  EXPECT_FALSE(fs::exists(dir_ / "config/app.tovalen.desktop/ai-settings.tmp"));
  EXPECT_FALSE(fs::exists(dir_ / "config/app.tovalen.desktop/ai-key.tmp"));

  json service;
  ASSERT_EQ(store().fill_service(service), std::nullopt);
  EXPECT_EQ(service, (json{{"provider", "p"}, {"model", "m"}, {"endpoint", "https://e/v1"}, {"timeoutSecs", 60},
                           {"structuredMode", "json_object"}, {"temperature", 1.0}, {"apiKey", " sk-1 "}}));

  // A blank key leaves the stored one; a new key replaces it; clearing wins over a given key.
  for (const char* blank : {"", "   "}) {
    ASSERT_EQ(rejection(store().save(input(std::string(blank), false, "m2"))), "");
    EXPECT_EQ(key_text(), " sk-1 ");
  }
  // An input with no key at all also keeps the stored one.
  ASSERT_EQ(rejection(store().save(input(std::nullopt))), "");
  EXPECT_EQ(key_text(), " sk-1 ");
  ASSERT_EQ(rejection(store().save(input("sk-2"))), "");
  EXPECT_EQ(key_text(), "sk-2");
  const Outcome<json> cleared = store().save(input("sk-3", true));
  ASSERT_EQ(rejection(cleared), "");
  EXPECT_EQ(std::get<json>(cleared)["hasApiKey"], false);
  EXPECT_EQ(key_text(), kNoKeyMessage);
  ASSERT_EQ(rejection(store().save(input(std::nullopt, true))), "");  // nothing to clear
}

TEST_F(AiSettingsStoreTest, UnknownKeysSurviveALoadAndGoAtTheNextSave) {
  fs::create_directories(fs::path(settings_path_).parent_path());
  // timeoutSecs 3 is out of range but still loads, since parsing does not validate, and the
  // unknown "extra" is skipped.
  std::ofstream(settings_path_) << R"({"provider":"p","model":"m","endpoint":"https://e/v1","extra":1,"timeoutSecs":3})";
  EXPECT_EQ(store().view()["timeoutSecs"], 3);
  json service;
  EXPECT_EQ(store().fill_service(service), "超时时间必须在 5 到 600 秒之间");  // before the key is looked at
  ASSERT_EQ(rejection(store().save(input())), "");
  // The file is written from the record, so any key the record does not hold is dropped.
  EXPECT_EQ(read_file(settings_path_).find("extra"), std::string::npos);
}

TEST_F(AiSettingsStoreTest, RefusalsAndWhatTheyLeave) {
  // Validation comes first and writes nothing.
  AiSettingsInput bad = input("sk");
  // 601 is one past the upper bound.
  bad.settings.timeoutSecs = 601;
  EXPECT_EQ(rejection(store().save(bad)), "超时时间必须在 5 到 600 秒之间");
  EXPECT_FALSE(fs::exists(dir_ / "config"));

  // A folder where the key goes: no key, a review cannot start, and saving a key cannot
  // replace it (after the settings were stored).
  fs::create_directories(key_path_);
  EXPECT_EQ(store().view()["hasApiKey"], false);
  EXPECT_EQ(key_text(), kNoKeyMessage);
  // The key's temporary file is renamed onto the folder, so the message is the folder-at-target
  // text; the settings were already published by then.
  EXPECT_EQ(rejection(store().save(input("sk", false, "stored first"))), "替换旧配置失败：Is a directory (os error 21)");
  EXPECT_EQ(store().view()["model"], "stored first");
  // The key's temporary file stays behind after its rename fails.
  EXPECT_TRUE(fs::exists(dir_ / "config/app.tovalen.desktop/ai-key.tmp"));
  // Clearing fails too, since the removal reaches the folder.
  EXPECT_EQ(rejection(store().save(input(std::nullopt, true))), "清除 API 密钥失败：Is a directory (os error 21)");
  fs::remove_all(key_path_);

  // A key protector that cannot work: the settings are stored all the same.
  AiSettingsStore no_protection(settings_path_, key_path_, platform::master_key_protector(std::nullopt));
  // The protector fails on protect, after the settings file has already been replaced.
  EXPECT_EQ(rejection(no_protection.save(input("sk", false, "again"))),
            "系统无法加密 API 密钥：No such file or directory (os error 2)");
  EXPECT_EQ(store().view()["model"], "again");
  // No key file was written.
  EXPECT_EQ(store().view()["hasApiKey"], false);
}

TEST_F(AiSettingsStoreTest, AKeyFromAnotherUserOrMachineDoesNotOpen) {
  ASSERT_EQ(rejection(store().save(input("sk-mine"))), "");
  AiSettingsStore elsewhere(settings_path_, key_path_, platform::master_key_protector(dir_ / "other-machine"));
  std::string other_blob;
  // The other protector works on its own, so the failure below comes from the blob and not from a
  // broken protector.
  ASSERT_FALSE(platform::master_key_protector(dir_ / "other-machine")->protect("x", other_blob));
  const std::variant<SecretText, std::string> key = elsewhere.unprotect_api_key();
  ASSERT_TRUE(std::holds_alternative<std::string>(key));
  EXPECT_EQ(std::get<std::string>(key), "系统无法解密 API 密钥：Bad message (os error 74)");

  // A blob whose content is not UTF-8 once opened.
  std::string blob;
  // These bytes are not valid UTF-8 but are sealed by the right protector, so decryption succeeds
  // and only the text check refuses them.
  ASSERT_FALSE(protector_->protect("\xFF\xFE", blob));
  std::ofstream(key_path_, std::ios::binary | std::ios::trunc) << blob;
  EXPECT_EQ(key_text(), "API 密钥解密后不是有效文本");
}

TEST_F(AiSettingsStoreTest, ReplacingAFileKeepsTheOldContentUntilTheNewOneIsComplete) {
  fs::create_directories(fs::path(settings_path_).parent_path());
  const std::string err = "Input/output error (os error 5)";
  // In these cases, 0 fails the temporary write and 1 fails the rename, each leaving "old" in
  // place; 2 reaches past both, so the replacement still reports success.
  const struct {
    int fail_at;
    std::string message;
    std::string content_after;
  } cases[] = {
      {0, "写入临时配置失败：" + err, "old"},
      {1, "发布配置失败：" + err, "old"},
      {2, "", "new"},  // the folder's flush is best effort
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fail_at);
    // Each case starts from the same old content.
    std::ofstream(settings_path_, std::ios::trunc) << "old";
    testing::ScriptedFileSystem files;
    files.fail_at = c.fail_at;
    EXPECT_EQ(store(files).replace_file_via_tmp(settings_path_, "new", platform::FileAccess::Shared).value_or(""),
              c.message);
    EXPECT_EQ(read_file(settings_path_), c.content_after);
  }
  // A link at the target is replaced, never written through.
  const std::string elsewhere = dir_.write("elsewhere", "untouched");
  fs::remove(settings_path_);
  fs::create_symlink(elsewhere, settings_path_);
  // The rename replaces the link itself, so the file it pointed to keeps its text and the target
  // becomes a plain file.
  ASSERT_EQ(store().replace_file_via_tmp(settings_path_, "new", platform::FileAccess::Shared), std::nullopt);
  EXPECT_EQ(read_file(elsewhere), "untouched");
  EXPECT_FALSE(fs::is_symlink(settings_path_));
  // A link standing at the temporary name is refused, not followed.
  fs::create_symlink(elsewhere, dir_ / "config/app.tovalen.desktop/ai-settings.tmp");
  EXPECT_EQ(store().replace_file_via_tmp(settings_path_, "x", platform::FileAccess::Shared),
            "写入临时配置失败：Too many levels of symbolic links (os error 40)");
  EXPECT_EQ(read_file(elsewhere), "untouched");
}

}  // namespace
}  // namespace tovalen::desktop

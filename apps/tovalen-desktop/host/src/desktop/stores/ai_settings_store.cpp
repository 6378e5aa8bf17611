/*
 * Keeps the AI settings and the encrypted API key on disk, and replaces each one through a
 * temporary sibling that is renamed over the target. Saving validates first, then writes the
 * settings' temporary file, moves a damaged old file aside and publishes. Only after that does it
 * handle the key, so a failure in the key step leaves the new settings in place. The view and a
 * review's service object both reload the file on every call and fall back to the defaults when it
 * is unusable.
 */
#include "desktop/stores/ai_settings_store.h"

#include <cerrno>

#include "desktop/stores/set_aside.h"
#include "desktop/stores/sibling_path.h"
#include "lib/utf8.h"
#include "platform/files.h"

namespace tovalen::desktop {

AiSettingsStore::AiSettingsStore(std::string settings_path, std::string key_path,
                                 std::shared_ptr<platform::KeyProtector> protector, platform::FileSystem& files)
    : settings_path_(std::move(settings_path)),
      key_path_(std::move(key_path)),
      protector_(std::move(protector)),
      files_(files) {}

json AiSettingsStore::view() const {
  // hasApiKey is true only for a regular file at the key path; a folder there reads as no key.
  return ai_settings_view_json(ai_settings_load(settings_path_), files_.kind(key_path_) == platform::EntryKind::File);
}

Outcome<json> AiSettingsStore::save(const AiSettingsInput& input) const {
  // Validation runs before anything is created, so refused settings leave the disk untouched.
  if (auto message = ai_settings_validate(input.settings)) return Rejection{*message};
  const std::string folder = platform::folder_of(settings_path_);
  if (folder.empty()) return Rejection{"AI 配置目录无效"};
  if (auto err = files_.create_folders(folder)) return Rejection{"创建 AI 配置目录失败：" + err->text()};
  const std::optional<std::string> text = ai_settings_file_text(input.settings);
  if (!text) return Rejection{"序列化 AI 配置失败：字符串不是有效的 UTF-8"};
  // A damaged file is moved aside only once its replacement is complete: a save that cannot
  // write leaves it where it is, to be told of by the next save.
  if (auto message = write_tmp(settings_path_, *text, platform::FileAccess::Shared)) return Rejection{*message};
  std::optional<std::string> notice;
  // The damage check runs after the temporary file is written, and it reads the target, not the
  // temporary sibling.
  if (settings_file_damaged()) {
    std::variant<std::string, platform::FsError> moved = set_aside(files_, settings_path_);
    if (auto* err = std::get_if<platform::FsError>(&moved)) return Rejection{"保留损坏的 AI 配置失败：" + err->text()};
    notice = "AI 配置文件已损坏，无法读取，原文件已保留为 " + std::get<std::string>(moved);
  }
  if (auto message = publish_tmp(settings_path_)) return Rejection{*message};
  // Clearing is checked first, so it wins over a key given in the same input; a key path that is
  // already missing needs no removal.
  if (input.clearApiKey) {
    if (files_.kind(key_path_) != platform::EntryKind::Missing) {
      if (auto err = files_.remove(key_path_)) return Rejection{"清除 API 密钥失败：" + err->text()};
      files_.sync_folder(platform::folder_of(key_path_));
    }
  } else if (input.apiKey && utf8::has_non_white_space(input.apiKey->view())) {
    // A key that is empty or only white space keeps the stored key; any other key, surrounding
    // spaces included, is protected exactly as given.
    if (auto message = protect_api_key(input.apiKey->view())) return Rejection{*message};
  }
  json answer = view();
  if (notice) answer["notice"] = std::move(*notice);
  return answer;
}

bool AiSettingsStore::settings_file_damaged() const {
  std::string text;
  const std::optional<tovalen::platform::IoError> err = tovalen::platform::read_whole_file(settings_path_, text);
  if (err) return unreadable(err);
  return !ai_settings_parse(text);
}

std::optional<std::string> AiSettingsStore::fill_service(json& service) const {
  // An unusable file gives the defaults here, and they then meet the same validation; a validation
  // failure is returned before the key file is read.
  const AiSettings settings = ai_settings_load(settings_path_);
  if (auto message = ai_settings_validate(settings)) return message;
  std::variant<SecretText, std::string> key = unprotect_api_key();
  if (auto* message = std::get_if<std::string>(&key)) return *message;
  // apiKey starts as an empty string so that the swap below can put the decrypted buffer in its
  // place, leaving the SecretText empty.
  service = json{{"provider", settings.provider},
                 {"model", settings.model},
                 {"endpoint", settings.endpoint},
                 {"timeoutSecs", settings.timeoutSecs},
                 {"structuredMode", settings.structuredMode},
                 {"temperature", settings.temperature ? json(*settings.temperature) : json(nullptr)},
                 {"apiKey", json::string_t()}};
  // The decrypted buffer itself goes into the service object: the key is not copied.
  service["apiKey"].get_ref<json::string_t&>().swap(std::get<SecretText>(key).buffer());
  return std::nullopt;
}

std::variant<SecretText, std::string> AiSettingsStore::unprotect_api_key() const {
  std::string blob;
  // Any read failure, whether a missing file or a folder at the key path, is reported as no saved
  // key.
  if (tovalen::platform::read_whole_file(key_path_, blob)) return std::string("尚未保存 API 密钥，请先打开 AI 设置");
  SecretText key;
  if (auto err = protector_->unprotect(blob, key)) return "系统无法解密 API 密钥：" + err->text();
  // This check follows decryption, so a blob that opens but holds bytes such as 0xFF is refused
  // here.
  if (!utf8::is_valid(key.view())) return std::string("API 密钥解密后不是有效文本");
  return key;
}

std::optional<std::string> AiSettingsStore::protect_api_key(std::string_view key) const {
  std::string blob;
  if (auto err = protector_->protect(key, blob)) return "系统无法加密 API 密钥：" + err->text();
  // The key file is written with owner-only access, unlike the settings file, which gets shared
  // access.
  return replace_file_via_tmp(key_path_, blob, platform::FileAccess::Owner);
}

std::optional<std::string> AiSettingsStore::replace_file_via_tmp(const std::string& target, std::string_view bytes,
                                                                 platform::FileAccess access) const {
  if (auto message = write_tmp(target, bytes, access)) return message;
  return publish_tmp(target);
}

std::optional<std::string> AiSettingsStore::write_tmp(const std::string& target, std::string_view bytes,
                                                      platform::FileAccess access) const {
  if (auto err = files_.write_synced(with_extension(target, "tmp"), bytes, access)) {
    return "写入临时配置失败：" + err->text();
  }
  return std::nullopt;
}

std::optional<std::string> AiSettingsStore::publish_tmp(const std::string& target) const {
  // The rename replaces a file or a link in one step, so the old content stays until the new
  // one is complete; only a folder at the target cannot be replaced.
  if (auto err = files_.rename(with_extension(target, "tmp"), target)) {
    // EISDIR marks a folder at the target; every other rename failure gets the publishing text.
    return (err->code == EISDIR ? "替换旧配置失败：" : "发布配置失败：") + err->text();
  }
  // The folder flush's result is not checked; by this point the rename has already succeeded.
  files_.sync_folder(platform::folder_of(target));
  return std::nullopt;
}

}  // namespace tovalen::desktop

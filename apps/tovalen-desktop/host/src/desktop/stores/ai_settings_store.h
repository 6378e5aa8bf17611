// The AI settings store: ai-settings.json and the protected key ai-key.dpapi in the
// application-data folder. It holds only the two paths; every read goes to disk.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "desktop/platform/file_system.h"
#include "desktop/platform/key_protector.h"
#include "desktop/rejection.h"
#include "lib/secret_text.h"
#include "desktop/stores/ai_settings.h"
#include "lib/json_text.h"

namespace tovalen::desktop {

class AiSettingsStore {
 public:
  AiSettingsStore(std::string settings_path, std::string key_path, std::shared_ptr<platform::KeyProtector> protector,
                  platform::FileSystem& files = platform::system_file_system());

  const std::string& settings_path() const { return settings_path_; }
  const std::string& key_path() const { return key_path_; }

  // ai_settings_get: the settings view; never fails.
  json view() const;

  // ai_settings_set: validates, stores the settings, then stores, clears or keeps the key, and
  // answers the view read back from disk; or the message of the first failing step (the
  // settings stay stored when the key step fails). A settings file that is there but unusable
  // is moved aside first (set_aside.h), never written over; the view then also holds `notice`,
  // the text that tells the user where it went.
  Outcome<json> save(const AiSettingsInput& input) const;

  // The review service object for review.check (provider, model, endpoint, timeoutSecs,
  // structuredMode, temperature, apiKey) written into `service`, or the error text: a
  // validation message, or one of the key's texts. The decrypted key is moved into `service`,
  // never copied; the caller wipes it there when done.
  std::optional<std::string> fill_service(json& service) const;

  // The key text, or "尚未保存 API 密钥，请先打开 AI 设置" / "系统无法解密 API 密钥：{}" /
  // "API 密钥解密后不是有效文本".
  std::variant<SecretText, std::string> unprotect_api_key() const;

  // Protects the key and stores the blob; or "系统无法加密 API 密钥：{}" or the replacement's text.
  std::optional<std::string> protect_api_key(std::string_view key) const;

  // Writes the bytes to the target's sibling with the extension "tmp" (created or truncated,
  // flushed), then renames it over the target in one step and flushes the folder, so the old
  // content stays until the new one is complete. Messages: "写入临时配置失败：{}",
  // "替换旧配置失败：{}" (a folder stands at the target), "发布配置失败：{}".
  std::optional<std::string> replace_file_via_tmp(const std::string& target, std::string_view bytes,
                                                  platform::FileAccess access) const;
  // Its two halves: the temporary file written ("写入临时配置失败：{}"), then published.
  std::optional<std::string> write_tmp(const std::string& target, std::string_view bytes,
                                       platform::FileAccess access) const;
  std::optional<std::string> publish_tmp(const std::string& target) const;

 private:
  // True when the settings file is there but cannot be read or is unusable.
  bool settings_file_damaged() const;

  std::string settings_path_;
  std::string key_path_;
  std::shared_ptr<platform::KeyProtector> protector_;
  platform::FileSystem& files_;
};

}  // namespace tovalen::desktop

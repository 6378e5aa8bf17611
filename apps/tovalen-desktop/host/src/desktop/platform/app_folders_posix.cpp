#include <cstdlib>
#include <optional>
#include <string_view>

#include "desktop/app_identity.h"
#include "desktop/platform/app_folders.h"

namespace tovalen::desktop::platform {
namespace {

// An environment variable that names an absolute folder (the XDG rules ignore relative ones).
std::optional<std::string> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::string(value);
}

std::string joined(std::string folder, std::string_view name) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  folder += name;
  return folder;
}

// $XDG_{kind} when absolute, else $HOME joined with the fallback.
std::optional<std::string> user_folder(const char* xdg_name, std::string_view home_fallback) {
  if (auto xdg = absolute_env(xdg_name)) return xdg;
  if (auto home = absolute_env("HOME")) return joined(*home, home_fallback);
  return std::nullopt;
}

}  // namespace

std::string application_data_folder() {
  const std::optional<std::string> config = user_folder("XDG_CONFIG_HOME", ".config");
  if (!config) return ".";
  return joined(*config, kAppIdentifier);
}

std::string key_protector_folder() {
  const std::optional<std::string> data = user_folder("XDG_DATA_HOME", ".local/share");
  return joined(joined(data.value_or("."), kAppIdentifier), "key-protector");
}

}  // namespace tovalen::desktop::platform

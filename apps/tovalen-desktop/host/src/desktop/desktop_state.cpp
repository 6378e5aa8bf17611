/*
 * Builds the desktop's long-lived state. Each overload of desktop_setup ends in the TextDispatcher
 * one: the defaults come from the user's folders and window_dispatcher(), and a whole-value
 * Dispatcher is wrapped first. That overload loads the annotation map from app_data, builds both
 * stores, and keeps the start-up file.
 */
#include "desktop/desktop_state.h"

#include "desktop/bridge/window_dispatch.h"
#include "desktop/platform/app_folders.h"

namespace tovalen::desktop {
namespace {

// Joins without doubling a separator: ("/c", "x") and ("/c/", "x") both give "/c/x", and an empty
// folder gives the bare name.
std::string in_folder(const std::string& folder, const char* name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

DesktopState::DesktopState(TextDispatcher dispatcher) : bridge(std::move(dispatcher)) {}

DesktopFolders user_desktop_folders() {
  return DesktopFolders{platform::application_data_folder(), platform::key_protector_folder()};
}

std::unique_ptr<DesktopState> desktop_setup(std::optional<std::string> initial_file) {
  return desktop_setup(std::move(initial_file), user_desktop_folders(), window_dispatcher());
}

std::unique_ptr<DesktopState> desktop_setup(std::optional<std::string> initial_file, const DesktopFolders& folders,
                                            Dispatcher dispatcher) {
  return desktop_setup(std::move(initial_file), folders, whole_value_dispatcher(std::move(dispatcher)));
}

std::unique_ptr<DesktopState> desktop_setup(std::optional<std::string> initial_file, const DesktopFolders& folders,
                                            TextDispatcher dispatcher) {
  auto state = std::make_unique<DesktopState>(std::move(dispatcher));
  const std::string annotations_path = in_folder(folders.app_data, "annotations.json");
  std::optional<std::string> set_aside;
  json map = load_annotation_map(annotations_path, platform::system_file_system(), &set_aside);
  state->annotations = std::make_unique<AnnotationStore>(annotations_path, std::move(map));
  // A load that set a damaged file aside reports it through set_aside. The store holds that text
  // so a later kv_set can answer it.
  if (set_aside) state->annotations->hold_notice(std::move(*set_aside));
  state->settings = std::make_unique<AiSettingsStore>(
      in_folder(folders.app_data, "ai-settings.json"), in_folder(folders.app_data, "ai-key.dpapi"),
      platform::master_key_protector(folders.key_protector));
  state->initial_file = InitialFile{std::move(initial_file)};
  return state;
}

}  // namespace tovalen::desktop

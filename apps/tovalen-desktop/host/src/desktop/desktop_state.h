// The long-lived state of the desktop: registered once by the set-up step and handed to the
// commands by kind. Any of the three may be missing in a test, which reaches the handler's
// "state not managed" text.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "desktop/bridge/tovalen_call.h"
#include "desktop/store_lane.h"
#include "desktop/stores/ai_settings_store.h"
#include "desktop/stores/annotation_store.h"

namespace tovalen::desktop {

// The start-up file: the first argument of a desktop start as given, or none.
struct InitialFile {
  std::optional<std::string> path;
};

struct DesktopState {
  explicit DesktopState(TextDispatcher dispatcher);

  std::unique_ptr<AnnotationStore> annotations;
  std::unique_ptr<AiSettingsStore> settings;
  std::optional<InitialFile> initial_file;
  // kv_get and kv_set, in order on a thread of their own; after the stores, so that queued calls
  // end before the store they use.
  StoreLane annotation_lane{"annotations"};
  // Last, so that it is destroyed first: running calls end before the stores they use.
  CallBridge bridge;
};

// The folders the set-up step uses.
struct DesktopFolders {
  std::string app_data;                           // settings, key and annotations
  std::optional<std::string> key_protector;       // the master key (outside app_data)
};

// The folders of the current user (platform/app_folders.h).
DesktopFolders user_desktop_folders();

// The set-up step: loads the annotation store (falling back to its backup), forms the paths of
// the AI settings store, and keeps the start-up file. Creates nothing on disk (apart from
// restoring the main annotation file from its backup). Actions run through window_dispatcher().
std::unique_ptr<DesktopState> desktop_setup(std::optional<std::string> initial_file);
std::unique_ptr<DesktopState> desktop_setup(std::optional<std::string> initial_file, const DesktopFolders& folders,
                                            TextDispatcher dispatcher);
// Tests: actions answered as whole values.
std::unique_ptr<DesktopState> desktop_setup(std::optional<std::string> initial_file, const DesktopFolders& folders,
                                            Dispatcher dispatcher);

}  // namespace tovalen::desktop

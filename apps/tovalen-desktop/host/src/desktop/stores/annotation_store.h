// The annotation store: a sorted map of texts kept in memory behind a lock and saved to
// annotations.json after every change, through the siblings annotations.json.tmp (the next
// content) and annotations.json.bak (the previous content while a save runs).
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "desktop/platform/file_system.h"
#include "desktop/rejection.h"
#include "lib/json_text.h"

namespace tovalen::desktop {

class AnnotationStore {
 public:
  // `map` is a JSON object (keys in ascending byte order).
  AnnotationStore(std::string path, json map, platform::FileSystem& files = platform::system_file_system());

  const std::string& path() const { return path_; }

  // kv_get: the stored text, or none when the key is absent, its value is not a text, or the
  // lock is broken.
  std::optional<std::string> get(const std::string& key);

  // kv_set: stores the text under the key, or removes the key without one, then saves the whole
  // map (also when nothing changed). On failure the map is put back as it was and the message of
  // the failing step is answered; "标注存储锁已损坏" once the lock is broken.
  std::optional<Rejection> set(const std::string& key, std::optional<std::string> value);

  // A copy of the whole map.
  json entries();

 private:
  std::optional<std::string> persist();

  const std::string path_;
  platform::FileSystem& files_;
  std::mutex mutex_;
  bool broken_ = false;  // a change ended abnormally while holding the lock
  json map_;
  std::string text_;  // the file text of the last save, its memory reused by the next
};

// The store at `path`: its file, else its backup (which is then copied over the main file,
// through its temporary sibling; a failure of that copy is ignored), else empty.
json load_annotation_map(const std::string& path, platform::FileSystem& files = platform::system_file_system());

}  // namespace tovalen::desktop

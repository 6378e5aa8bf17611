#include "desktop/stores/annotation_store.h"

#include "desktop/stores/annotation_file.h"
#include "desktop/stores/sibling_path.h"
#include "platform/files.h"

namespace tovalen::desktop {
namespace {

// Why a map cannot be written: the reader's own words for the value that fails.
std::string serialize_error(const json& map) {
  try {
    (void)map.dump();
  } catch (const json::exception& e) {
    return e.what();
  }
  return "invalid UTF-8";
}

std::string lock_path_of(const std::string& path) { return with_extension(path, "json.lock"); }

// Publishes `text` as the store's main file: written in full to the temporary sibling and
// flushed, then renamed over the main file in one step, so a reader without the lock finds the
// old file or the new one and never a moment without either. The caller holds the file lock,
// which keeps every other writer off the temporary sibling.
std::optional<std::string> publish(platform::FileSystem& files, const std::string& path, std::string_view text) {
  const std::string temp = with_extension(path, "json.tmp");
  if (auto err = files.write_synced(temp, text, platform::FileAccess::Shared)) {
    return "写入临时标注文件失败：" + err->text();
  }
  if (auto err = files.rename(temp, path)) return "发布新标注失败：" + err->text();
  files.sync_folder(platform::folder_of(path));
  return std::nullopt;
}

}  // namespace

AnnotationStore::AnnotationStore(std::string path, json map, platform::FileSystem& files)
    : path_(std::move(path)),
      backup_(with_extension(path_, "json.bak")),
      files_(files),
      map_(map.is_object() ? std::move(map) : json::object()) {}

void AnnotationStore::refresh() {
  for (const std::string* file : {&path_, &backup_}) {
    if (tovalen::platform::read_whole_file(*file, scratch_)) continue;
    if (!text_.empty() && scratch_ == text_) return;  // the map holds these bytes already
    if (std::optional<json> map = annotations_from_text(scratch_)) {
      map_ = std::move(*map);
      text_.swap(scratch_);
      return;
    }
  }
}

std::optional<std::string> AnnotationStore::get(const std::string& key) {
  std::lock_guard lock(mutex_);
  if (broken_) return std::nullopt;
  try {
    refresh();
  } catch (...) {  // a read that ran out of memory: answer from what the map already holds
  }
  const auto it = map_.find(key);
  if (it == map_.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

json AnnotationStore::entries() {
  std::lock_guard lock(mutex_);
  return map_;
}

std::optional<Rejection> AnnotationStore::set(const std::string& key, std::optional<std::string> value) {
  std::lock_guard lock(mutex_);
  if (broken_) return Rejection{"标注存储锁已损坏"};
  try {
    if (std::optional<std::string> failure = save(key, std::move(value))) return Rejection{std::move(*failure)};
    return std::nullopt;
  } catch (...) {
    // The map may be half changed: no later call may trust it.
    broken_ = true;
    return Rejection{"标注存储锁已损坏"};
  }
}

std::optional<std::string> AnnotationStore::save(const std::string& key, std::optional<std::string> value) {
  const std::string folder = platform::folder_of(path_);
  if (!folder.empty()) {
    if (auto err = files_.create_folders(folder)) return "创建标注目录失败：" + err->text();
  }
  platform::FileLock file_lock;
  if (auto err = files_.lock_exclusive(lock_path_of(path_), file_lock)) return "锁定标注存储失败：" + err->text();

  // The change goes into what is on disk now, not into the map as this window last saw it:
  // the other windows' entries stay as they saved them.
  refresh();
  std::optional<json> previous;
  if (const auto it = map_.find(key); it != map_.end()) previous = std::move(*it);
  if (value) {
    map_[key] = std::move(*value);
  } else {
    map_.erase(key);
  }
  const auto put_back = [&] {
    if (previous) {
      map_[key] = std::move(*previous);
    } else {
      map_.erase(key);
    }
  };
  std::optional<std::string> failure;
  if (!write_annotations_text(map_, scratch_)) {
    failure = "序列化标注失败：" + serialize_error(map_);
  } else {
    failure = publish(files_, path_, scratch_);
  }
  if (failure) {
    put_back();
    return failure;
  }
  text_.swap(scratch_);
  // A backup left by an earlier save is older than the file just published.
  if (files_.kind(backup_) != platform::EntryKind::Missing) (void)files_.remove(backup_);
  return std::nullopt;
}

json load_annotation_map(const std::string& path, platform::FileSystem& files) {
  if (std::optional<json> map = annotations_load(path)) return std::move(*map);
  const std::string backup = with_extension(path, "json.bak");
  std::string text;
  if (tovalen::platform::read_whole_file(backup, text)) return json::object();
  std::optional<json> map = annotations_from_text(text);
  if (!map) return json::object();
  // The same bytes go back under the main name the way every save puts them there, unless
  // another window saved meanwhile; its file is then the store.
  platform::FileLock lock;
  if (files.lock_exclusive(lock_path_of(path), lock)) return std::move(*map);
  if (std::optional<json> saved = annotations_load(path)) return std::move(*saved);
  (void)publish(files, path, text);
  return std::move(*map);
}

}  // namespace tovalen::desktop

#include "desktop/stores/annotation_store.h"

#include "desktop/stores/annotation_file.h"
#include "desktop/stores/sibling_path.h"
#include "platform/files.h"

namespace tovalen::desktop {
namespace {

bool present(platform::FileSystem& files, const std::string& path) {
  return files.kind(path) != platform::EntryKind::Missing;
}

// Why a map cannot be written: the reader's own words for the value that fails.
std::string serialize_error(const json& map) {
  try {
    (void)map.dump();
  } catch (const json::exception& e) {
    return e.what();
  }
  return "invalid UTF-8";
}

}  // namespace

AnnotationStore::AnnotationStore(std::string path, json map, platform::FileSystem& files)
    : path_(std::move(path)), files_(files), map_(map.is_object() ? std::move(map) : json::object()) {}

std::optional<std::string> AnnotationStore::get(const std::string& key) {
  std::lock_guard lock(mutex_);
  if (broken_) return std::nullopt;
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
    // Only the one entry changes, so it alone is kept for putting the map back.
    std::optional<json> previous;
    if (const auto it = map_.find(key); it != map_.end()) previous = *it;
    if (value) {
      map_[key] = std::move(*value);
    } else {
      map_.erase(key);
    }
    std::optional<std::string> failure = persist();
    if (!failure) return std::nullopt;
    if (previous) {
      map_[key] = std::move(*previous);
    } else {
      map_.erase(key);
    }
    return Rejection{std::move(*failure)};
  } catch (...) {
    // The map may be half changed: no later call may trust it.
    broken_ = true;
    return Rejection{"标注存储锁已损坏"};
  }
}

std::optional<std::string> AnnotationStore::persist() {
  const std::string folder = platform::folder_of(path_);
  if (!folder.empty()) {
    if (auto err = files_.create_folders(folder)) return "创建标注目录失败：" + err->text();
  }
  if (!write_annotations_text(map_, text_)) return "序列化标注失败：" + serialize_error(map_);

  const std::string temp = with_extension(path_, "json.tmp");
  const std::string backup = with_extension(path_, "json.bak");
  // Flushed before any rename: a name never holds content that a crash could still lose.
  if (auto err = files_.write_synced(temp, text_, platform::FileAccess::Shared)) {
    return "写入临时标注文件失败：" + err->text();
  }
  if (present(files_, path_)) {
    if (present(files_, backup)) {
      if (auto err = files_.remove(backup)) return "清理旧标注备份失败：" + err->text();
    }
    if (auto err = files_.rename(path_, backup)) return "备份原标注失败：" + err->text();
  }
  if (auto err = files_.rename(temp, path_)) {
    if (present(files_, backup)) (void)files_.rename(backup, path_);
    return "发布新标注失败：" + err->text();
  }
  // The new name is made durable before the backup goes.
  files_.sync_folder(folder);
  if (present(files_, backup)) (void)files_.remove(backup);
  return std::nullopt;
}

json load_annotation_map(const std::string& path, platform::FileSystem& files) {
  if (std::optional<json> map = annotations_load(path)) return std::move(*map);
  const std::string backup = with_extension(path, "json.bak");
  std::string text;
  if (!tovalen::platform::read_whole_file(backup, text)) {
    if (std::optional<json> map = annotations_from_text(text)) {
      // The same bytes go back under the main name the way every save puts them there.
      const std::string temp = with_extension(path, "json.tmp");
      if (!files.write_synced(temp, text, platform::FileAccess::Shared) && !files.rename(temp, path)) {
        files.sync_folder(platform::folder_of(path));
      }
      return std::move(*map);
    }
  }
  return json::object();
}

}  // namespace tovalen::desktop

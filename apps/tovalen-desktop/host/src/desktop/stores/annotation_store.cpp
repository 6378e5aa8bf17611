#include "desktop/stores/annotation_store.h"

#include <cerrno>
#include <variant>

#include "desktop/stores/annotation_file.h"
#include "desktop/stores/set_aside.h"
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

// The bound as the user reads it: "32 MiB".
std::string bound_text() { return std::to_string(kAnnotationsMaxBytes >> 20) + " MiB"; }

constexpr std::string_view kStoreBusy = "标注存储正忙：另一个窗口或程序正在使用它，这次修改没有保存，请稍后再试";

// The first half of publishing `text` as the store's main file: written in full to the
// temporary sibling and flushed. The caller holds the file lock, which keeps every other writer
// off the temporary sibling.
std::optional<std::string> write_temp(platform::FileSystem& files, const std::string& path, std::string_view text) {
  if (auto err = files.write_synced(with_extension(path, "json.tmp"), text, platform::FileAccess::Shared)) {
    return "写入临时标注文件失败：" + err->text();
  }
  return std::nullopt;
}

// The second half: renamed over the main file in one step, so a reader without the lock finds
// the old file or the new one and never a moment without either.
std::optional<std::string> publish_temp(platform::FileSystem& files, const std::string& path) {
  if (auto err = files.rename(with_extension(path, "json.tmp"), path)) return "发布新标注失败：" + err->text();
  files.sync_folder(platform::folder_of(path));
  return std::nullopt;
}

// The fault of a main file whose read answered `err` (none when it read).
MainFileFault main_file_fault(const std::optional<tovalen::platform::IoError>& err) {
  if (!unreadable(err)) return MainFileFault::None;
  return err->is_too_large() ? MainFileFault::TooLarge : MainFileFault::Damaged;
}

}  // namespace

std::string set_aside_notice(const std::string& aside, MainFileFault fault) {
  const std::string why = fault == MainFileFault::TooLarge ? "标注存储文件过大（超过 " + bound_text() + " 的上限），未读取"
                                                           : std::string("标注存储文件已损坏，无法读取");
  return why + "，原文件已保留为 " + aside + "；其中的标注未能载入";
}

AnnotationStore::AnnotationStore(std::string path, json map, platform::FileSystem& files,
                                 std::chrono::milliseconds lock_patience)
    : path_(std::move(path)),
      backup_(with_extension(path_, "json.bak")),
      files_(files),
      lock_patience_(lock_patience),
      map_(map.is_object() ? std::move(map) : json::object()) {}

MainFileFault AnnotationStore::refresh() {
  MainFileFault fault = MainFileFault::None;
  for (const std::string* file : {&path_, &backup_}) {
    const std::optional<tovalen::platform::IoError> err = read_annotations_file(*file, scratch_);
    if (err) {
      if (file == &path_) fault = main_file_fault(err);
      continue;
    }
    if (!text_.empty() && scratch_ == text_) return fault;  // the map holds these bytes already
    if (std::optional<json> map = annotations_from_text(scratch_)) {
      map_ = std::move(*map);
      text_.swap(scratch_);
      return fault;
    }
    if (file == &path_) fault = MainFileFault::Damaged;
  }
  return fault;
}

std::optional<std::string> AnnotationStore::take_notice() {
  std::lock_guard lock(mutex_);
  std::optional<std::string> notice = std::move(notice_);
  notice_.reset();
  return notice;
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
  if (auto err = lock_within(files_, lock_path_of(path_), file_lock, lock_patience_)) {
    if (err->code == EWOULDBLOCK) return std::string(kStoreBusy);
    return "锁定标注存储失败：" + err->text();
  }

  // The change goes into what is on disk now, not into the map as this window last saw it:
  // the other windows' entries stay as they saved them.
  const MainFileFault main_fault = refresh();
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
  std::optional<std::string> aside;
  if (!write_annotations_text(map_, scratch_)) {
    failure = "序列化标注失败：" + serialize_error(map_);
  } else if (scratch_.size() > kAnnotationsMaxBytes) {
    // A file past the bound would not be read again: the next save would move it aside whole.
    failure = "标注存储已满：保存后将超过 " + bound_text() + " 的上限，这次修改没有保存；删除不再需要的标注后可再保存";
  } else {
    failure = write_temp(files_, path_, scratch_);
  }
  if (!failure && main_fault != MainFileFault::None) {
    std::variant<std::string, platform::FsError> moved = set_aside(files_, path_);
    if (auto* err = std::get_if<platform::FsError>(&moved)) {
      failure = "保留损坏的标注文件失败：" + err->text();
    } else {
      aside = std::move(std::get<std::string>(moved));
    }
  }
  if (!failure) failure = publish_temp(files_, path_);
  if (aside) notice_ = set_aside_notice(*aside, main_fault);  // moved, whatever came after: the user is told
  if (failure) {
    put_back();
    return failure;
  }
  text_.swap(scratch_);
  // A backup left by an earlier save is older than the file just published.
  if (files_.kind(backup_) != platform::EntryKind::Missing) (void)files_.remove(backup_);
  return std::nullopt;
}

json load_annotation_map(const std::string& path, platform::FileSystem& files, std::optional<std::string>* notice) {
  if (std::optional<json> map = annotations_load(path)) return std::move(*map);
  const std::string backup = with_extension(path, "json.bak");
  std::string text;
  if (read_annotations_file(backup, text)) return json::object();
  std::optional<json> map = annotations_from_text(text);
  if (!map) return json::object();
  // The same bytes go back under the main name the way every save puts them there, unless
  // another window saved meanwhile; its file is then the store. This runs before the window
  // shows anything: a lock held elsewhere is not waited for; the main file is then left as it
  // is, and the first save deals with it.
  platform::FileLock lock;
  if (files.try_lock_exclusive(lock_path_of(path), lock)) return std::move(*map);
  std::string now;
  const std::optional<tovalen::platform::IoError> now_err = read_annotations_file(path, now);
  if (!now_err) {
    if (std::optional<json> saved = annotations_from_text(now)) return std::move(*saved);
  }
  if (write_temp(files, path, text)) return std::move(*map);
  if (!now_err || unreadable(now_err)) {
    std::variant<std::string, platform::FsError> moved = set_aside(files, path);
    if (std::holds_alternative<platform::FsError>(moved)) return std::move(*map);
    const MainFileFault fault = now_err ? main_file_fault(now_err) : MainFileFault::Damaged;
    if (notice) *notice = set_aside_notice(std::get<std::string>(moved), fault);
  }
  (void)publish_temp(files, path);
  return std::move(*map);
}

}  // namespace tovalen::desktop

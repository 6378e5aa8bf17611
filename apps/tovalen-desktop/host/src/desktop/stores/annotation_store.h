// The annotation store: a sorted map of texts saved to annotations.json after every change.
// Several windows may use one store at once: a save takes an exclusive lock on the lock file
// annotations.json.lock, merges its one change into what is on disk, writes the result to
// annotations.json.tmp and renames that over annotations.json, so the main file is always
// whole and no window writes back another's entries from a stale copy. Reads answer what is
// on disk now. annotations.json.bak is read only when the main file cannot be. A main file that
// is there but cannot be read as a store, or is larger than kAnnotationsMaxBytes (which is never
// read, so that one read costs a bounded amount of memory), is moved aside (set_aside.h) by the
// first save, never written over, and the user is told once. A save whose file would pass the
// bound is refused.
//
// A save waits for the lock only so long (kStoreLockPatience): the store is used beside the
// window's thread, but its calls queue behind one another, and another process may hold the
// lock for as long as it likes.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "desktop/platform/file_system.h"
#include "desktop/rejection.h"
#include "desktop/stores/store_lock.h"
#include "lib/json_text.h"

namespace tovalen::desktop {

// Why a main file that is there is not used as the store.
enum class MainFileFault : std::uint8_t {
  None,      // it reads, or nothing is there
  Damaged,   // it cannot be read, or does not read as a store
  TooLarge,  // larger than kAnnotationsMaxBytes: refused by its size, unread
};

class AnnotationStore {
 public:
  // `map` is a JSON object (keys in ascending byte order): the store as loaded at start, used
  // until a file on disk can be read.
  AnnotationStore(std::string path, json map, platform::FileSystem& files = platform::system_file_system(),
                  std::chrono::milliseconds lock_patience = kStoreLockPatience);

  const std::string& path() const { return path_; }

  // kv_get: the stored text as it is on disk now (the main file, else its backup, else what
  // this store last knew), or none when the key is absent, its value is not a text, or the
  // lock is broken.
  std::optional<std::string> get(const std::string& key);

  // kv_set: under the store's file lock, stores the text under the key (or removes the key
  // without one) in what is on disk and saves the whole map (also when nothing changed). On
  // failure nothing of the change is kept and the message of the failing step is answered:
  // "标注存储正忙…" when another process held the lock all the while; "标注存储锁已损坏" once the
  // in-process lock is broken.
  std::optional<Rejection> set(const std::string& key, std::optional<std::string> value);

  // The message for the user about a damaged main file that was moved aside (by a save, or by
  // the start that restored the backup), once: none afterwards, or when nothing was moved.
  std::optional<std::string> take_notice();
  void hold_notice(std::string notice) {
    std::lock_guard lock(mutex_);
    notice_ = std::move(notice);
  }

  // A copy of the whole map as this store last read or wrote it.
  json entries();

 private:
  // Makes the map what the main file (else the backup) holds; keeps it when neither reads.
  // Answers why the main file, when it is there, is not used as the store.
  MainFileFault refresh();
  std::optional<std::string> save(const std::string& key, std::optional<std::string> value);

  const std::string path_;
  const std::string backup_;
  platform::FileSystem& files_;
  const std::chrono::milliseconds lock_patience_;
  std::optional<std::string> notice_;
  std::mutex mutex_;
  bool broken_ = false;  // a change ended abnormally while holding the lock
  json map_;
  std::string text_;     // the file text the map was last read from or written as
  std::string scratch_;  // reused for reading and writing, so a large store is not reallocated
};

// The store at `path`: its file, else its backup (which is then copied over the main file
// under the store's lock, through its temporary sibling; a failure of that copy is ignored),
// else empty. The lock is tried once, never waited for: while another process holds it the
// backup is used as it is and the main file left alone. A damaged main file is moved aside
// before the copy, and the message for the user goes to `notice`.
json load_annotation_map(const std::string& path, platform::FileSystem& files = platform::system_file_system(),
                         std::optional<std::string>* notice = nullptr);

// The message for the user when a main file with `fault` was kept at `aside`.
std::string set_aside_notice(const std::string& aside, MainFileFault fault = MainFileFault::Damaged);

}  // namespace tovalen::desktop

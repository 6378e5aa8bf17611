// Test support: the real file system with a script — fail the n-th changing operation with an
// error, or end the process (a child made for the purpose) just before it or halfway through
// its write, and a log of the operations in the order they ran.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "desktop/platform/file_system.h"

namespace tovalen::desktop::testing {

class ScriptedFileSystem final : public platform::FileSystem {
 public:
  explicit ScriptedFileSystem(platform::FileSystem& real = platform::system_file_system()) : real_(real) {}

  std::optional<int> fail_at;          // index of the operation that fails with `fail_errno`
  int fail_errno = EIO;
  std::optional<int> exit_at;          // index of the operation before which the process ends
  bool exit_halfway = false;           // with exit_at on a write: half the bytes written, then end
  std::vector<std::string> log;        // "write", "rename", "rename_new", "remove", "folders", "sync", "lock" + " " + path(s)

  std::optional<platform::FsError> create_folders(const std::string& path) override {
    if (auto e = step("folders " + path)) return e;
    return real_.create_folders(path);
  }
  std::optional<platform::FsError> write_synced(const std::string& path, std::string_view bytes,
                                                platform::FileAccess access) override {
    if (exit_halfway && exit_at && *exit_at == static_cast<int>(log.size())) {
      (void)real_.write_synced(path, bytes.substr(0, bytes.size() / 2), access);
      ::_exit(0);
    }
    if (auto e = step("write " + path)) return e;
    return real_.write_synced(path, bytes, access);
  }
  std::optional<platform::FsError> rename(const std::string& from, const std::string& to) override {
    if (auto e = step("rename " + from + " " + to)) return e;
    return real_.rename(from, to);
  }
  std::optional<platform::FsError> rename_new(const std::string& from, const std::string& to) override {
    if (auto e = step("rename_new " + from + " " + to)) return e;
    return real_.rename_new(from, to);
  }
  std::optional<platform::FsError> remove(const std::string& path) override {
    if (auto e = step("remove " + path)) return e;
    return real_.remove(path);
  }
  void sync_folder(const std::string& path) override {
    if (step("sync " + path)) return;
    real_.sync_folder(path);
  }
  std::optional<platform::FsError> lock_exclusive(const std::string& path, platform::FileLock& lock) override {
    if (auto e = step("lock " + path)) return e;
    return real_.lock_exclusive(path, lock);
  }
  std::optional<platform::FsError> try_lock_exclusive(const std::string& path, platform::FileLock& lock) override {
    if (auto e = step("lock " + path)) return e;
    return real_.try_lock_exclusive(path, lock);
  }
  platform::EntryKind kind(const std::string& path) override { return real_.kind(path); }

 private:
  std::optional<platform::FsError> step(std::string entry) {
    const int index = static_cast<int>(log.size());
    if (exit_at && *exit_at == index) ::_exit(0);
    log.push_back(std::move(entry));
    if (fail_at && *fail_at == index) return platform::FsError{fail_errno};
    return std::nullopt;
  }

  platform::FileSystem& real_;
};

}  // namespace tovalen::desktop::testing

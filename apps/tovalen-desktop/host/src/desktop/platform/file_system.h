// The file operations of the desktop stores, behind one small interface so that a test can fail
// or interrupt each of them in turn. Paths are byte strings; nothing here follows a link when
// it writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovalen::desktop::platform {

struct FsError {
  int code = 0;  // errno
  // The system's description followed by " (os error {code})".
  std::string text() const;
};

// The system's description of an errno value in the form of FsError::text().
std::string os_error_text(int code);

enum class EntryKind : std::uint8_t { Missing, File, Folder, Other };

// Who may read a file that write_synced creates.
enum class FileAccess : std::uint8_t {
  Shared,  // the process's usual mode (0666 less the umask)
  Owner,   // 0600, also when an existing file is truncated
};

// An exclusive lock on a lock file, held until the object is dropped. It is advisory (only
// code that asks for it waits) and the kernel releases it when the process ends, however it
// ends, so a killed writer never leaves it held.
class FileLock {
 public:
  FileLock() = default;
  explicit FileLock(int fd) : fd_(fd) {}
  ~FileLock();
  FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The folder and every missing ancestor; an existing folder is no error.
  virtual std::optional<FsError> create_folders(const std::string& path) = 0;

  // Creates the file or truncates the one there (a link at `path` is refused, never written
  // through), writes every byte and flushes them to the device before answering.
  virtual std::optional<FsError> write_synced(const std::string& path, std::string_view bytes,
                                              FileAccess access) = 0;

  // Renames `from` onto `to` in one step, replacing a file or link at `to`.
  virtual std::optional<FsError> rename(const std::string& from, const std::string& to) = 0;

  // Renames `from` to `to` only while nothing stands at `to` (EEXIST otherwise); the entry keeps
  // its inode, so its mode and owner stay as they were.
  virtual std::optional<FsError> rename_new(const std::string& from, const std::string& to) = 0;

  // Removes a file or link (never a folder, never what a link points to).
  virtual std::optional<FsError> remove(const std::string& path) = 0;

  // Flushes the folder's entries (names made or removed by rename) to the device. Best effort:
  // the names are in place whatever this achieves.
  virtual void sync_folder(const std::string& path) = 0;

  // Opens or creates the lock file at `path` (never through a link) and waits until this
  // process holds it exclusively; other processes, and other opens in this one, wait for it.
  virtual std::optional<FsError> lock_exclusive(const std::string& path, FileLock& lock) = 0;

  // The same without waiting: EWOULDBLOCK while another open of the lock file holds it.
  virtual std::optional<FsError> try_lock_exclusive(const std::string& path, FileLock& lock) = 0;

  // What stands at `path`, links followed (a dangling link is Missing).
  virtual EntryKind kind(const std::string& path) = 0;
};

// The real file system.
FileSystem& system_file_system();

// The folder part of a path: "" when it has none, "/" for a file in the root.
std::string folder_of(const std::string& path);

}  // namespace tovalen::desktop::platform

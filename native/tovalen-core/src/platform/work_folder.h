// A private folder that another program works in (an agent's work directory). The folder is
// held open by descriptor from its creation on, and every file in it is reached relative to
// that descriptor without following a link at its name: whatever the program leaves there (a
// symbolic link, a hard link to a file elsewhere, a named pipe, the folder itself renamed and
// replaced), our reads, mode changes and the removal never reach anything outside the folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/dir_fd.h"
#include "platform/files.h"
#include "platform/pending_file.h"

namespace tovalen::platform {

// Creates `path` as one new folder readable only by its owner (mode 0700; parents are not
// created, an existing entry is an error) and holds it open in `out`.
std::optional<IoError> create_work_folder(const std::string& path, DirFd& out);

// One entry of a work folder opened for reading; closed when dropped. Move-only.
class WorkEntry {
 public:
  enum class Kind : std::uint8_t { RegularFile, Link, Other };

  WorkEntry() = default;
  ~WorkEntry();
  WorkEntry(WorkEntry&& other) noexcept;
  WorkEntry& operator=(WorkEntry&& other) noexcept;
  WorkEntry(const WorkEntry&) = delete;
  WorkEntry& operator=(const WorkEntry&) = delete;

  Kind kind() const { return kind_; }
  // True for a regular file that has no other name: not a hard link to a file elsewhere.
  bool is_sole_regular_file() const { return kind_ == Kind::RegularFile && links_ == 1; }

 private:
  friend std::optional<IoError> open_work_entry(const DirFd& dir, const std::string& name, WorkEntry& out);
  friend std::optional<IoError> read_work_entry(const WorkEntry& entry, std::string& out);
  friend std::optional<IoError> copy_work_entry(const WorkEntry& entry, PendingFile& to);
  int fd_ = -1;
  Kind kind_ = Kind::Other;
  std::uint64_t links_ = 0;
};

// Opens `name` inside `dir`. A symbolic link there is never followed (kind Link, nothing to
// read); a named pipe is opened without waiting for a writer (kind Other). A missing name is
// the error ENOENT.
std::optional<IoError> open_work_entry(const DirFd& dir, const std::string& name, WorkEntry& out);

// All bytes of a regular file entry; EINVAL for any other kind.
std::optional<IoError> read_work_entry(const WorkEntry& entry, std::string& out);

// Streams a regular file entry into `to` in 8 KiB chunks; EINVAL for any other kind.
std::optional<IoError> copy_work_entry(const WorkEntry& entry, PendingFile& to);

// The identity of the file at `name` inside `dir`, a link not followed.
std::optional<FileIdentity> work_entry_identity(const DirFd& dir, const std::string& name);

// Gives the owner write permission to the file at `name` inside `dir`, through a descriptor and
// only while that name is still the file `expected` (the one we made): a link or another file
// put in its place is left alone. Failures are ignored.
void restore_owner_write(const DirFd& dir, const std::string& name, const FileIdentity& expected);

// Removes everything inside `dir`, links removed and never entered, then the folder itself at
// `path` when that name still stands for the folder `dir` holds; `dir` is closed. Failures are
// ignored (what cannot be removed stays).
void remove_work_folder(DirFd& dir, const std::string& path);

}  // namespace tovalen::platform

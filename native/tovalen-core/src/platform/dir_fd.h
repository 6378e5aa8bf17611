// Folders held open by descriptor, for writing below a chosen folder without ever passing
// through a symbolic link: every step below the folder is opened relative to its parent and
// refuses a link, and new files are written under a temporary name and renamed into place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace tovalen::platform {

// An open folder; closed when dropped. Move-only.
class DirFd {
 public:
  DirFd() = default;
  ~DirFd();
  DirFd(DirFd&& other) noexcept;
  DirFd& operator=(DirFd&& other) noexcept;
  DirFd(const DirFd&) = delete;
  DirFd& operator=(const DirFd&) = delete;

  bool is_open() const { return fd_ >= 0; }

 private:
  friend class DirFdAccess;
  explicit DirFd(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Opens a folder by path. Links in the path are followed: this is for a folder the caller named.
std::optional<IoError> open_directory(const std::string& path, DirFd& out);

enum class NodeKind : std::uint8_t { Missing, Directory, Link, Other };

struct Node {
  NodeKind kind = NodeKind::Missing;
  std::optional<FileIdentity> identity;  // of the node itself, a link not followed
};

// What stands at `name` inside `dir`, a link reported as a link (dangling or not).
Node node_at(const DirFd& dir, const std::string& name);

// Opens the folder `name` inside `dir`; a link there is refused (is_link_in_the_way), never
// followed. With `create`, a missing folder is made first.
std::optional<IoError> open_child_directory(const DirFd& dir, const std::string& name, bool create, DirFd& out);

// The error of open_child_directory when `name` is a symbolic link.
bool is_link_in_the_way(const IoError& error);

// The error of PendingFile::publish when the name is taken and replacing was not allowed.
bool is_name_taken(const IoError& error);

// A file being written inside a folder under a unique temporary name (".tovalen-{pid}-{ns}.part").
// It becomes visible under its real name only through publish(); dropped unpublished, the
// temporary file is removed.
class PendingFile {
 public:
  PendingFile() = default;
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Creates the temporary file inside `dir` (create-new, never through a link).
  std::optional<IoError> create(const DirFd& dir);

  std::optional<IoError> write(std::string_view bytes);

  // Renames the file onto `name` inside the folder. Without `replace`, a name that is taken
  // (by anything, a dangling link included) is left alone and reported (is_name_taken). With
  // `replace`, the data is flushed to the device first, and a file or link at `name` is
  // replaced as a whole: a link is replaced, never written through.
  std::optional<IoError> publish(const std::string& name, bool replace);

 private:
  void discard();
  int dir_fd_ = -1;
  int fd_ = -1;
  std::string temp_name_;
};

}  // namespace tovalen::platform

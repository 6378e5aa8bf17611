// Folders held open by descriptor, for writing below a chosen folder without ever passing
// through a symbolic link: every step below the folder is opened relative to its parent and
// refuses a link. Files are written into such a folder with PendingFile (platform/pending_file.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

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

}  // namespace tovalen::platform

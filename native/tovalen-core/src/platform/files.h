// File-system access through POSIX calls, so that "not found" can be told from other errors.
// Paths are byte strings.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace tovalen::platform {

struct IoError {
  int code = 0;  // errno
  std::string message() const;  // the operating system's description
  bool is_not_found() const;
};

// The whole file; reads until end of file whatever size it announced.
std::optional<IoError> read_whole_file(const std::string& path, std::string& out);

std::optional<IoError> current_directory(std::string& out);

// stat() follows links: a dangling link does not exist.
bool exists(const std::string& path);
bool is_directory(const std::string& path);

// realpath(); none when any component is missing or unreadable.
std::optional<std::string> canonicalize(const std::string& path);

struct FileIdentity {
  dev_t device;
  ino_t inode;
  bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> identity(const std::string& path);

// Creates the file only if no file of that name exists (not through a link), writes all bytes
// and flushes them to the device. A partly written file is removed.
std::optional<IoError> write_new_file(const std::string& path, std::string_view bytes);

}  // namespace tovalen::platform

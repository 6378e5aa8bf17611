// File operations of private work areas and program lookup: type tests, private folders,
// copies, the read-only bit and removal of a whole tree. Paths are byte strings.
#pragma once

#include <optional>
#include <string>

#include "platform/files.h"

namespace tovalen::platform {

// stat() follows links: true for a regular file (a link to one included).
bool is_regular_file(const std::string& path);

// A regular file that the caller may execute.
bool is_executable_file(const std::string& path);

// $TMPDIR when set and not empty, else "/tmp".
std::string temp_folder();

// Creates one new directory readable only by its owner (mode 0700); its parents are not
// created and an existing entry is an error.
std::optional<IoError> create_private_directory(const std::string& path);

// Copies contents and permission bits to a file that must not exist yet; a partial copy is
// removed. `from` must be a regular file (open_regular_file).
std::optional<IoError> copy_file(const std::string& from, const std::string& to);

// Removes (read_only) or restores (not read_only) the owner's write permission.
std::optional<IoError> set_read_only(const std::string& path, bool read_only);

// Removes the path and everything below it; failures are ignored.
void remove_tree(const std::string& path);

struct NewFileCopyFailure {
  enum class Step { OpenSource, CreateTarget, Copy } step;
  IoError error;
  bool target_existed = false;  // CreateTarget failed because something is already there
};

// Streams `from` into `to`, which is created in the same step as its existence test (never
// replaced), in 8 KiB chunks, then flushes it to the device. A failed copy removes `to`.
// `from` must be a regular file (open_regular_file).
std::optional<NewFileCopyFailure> copy_to_new_file(const std::string& from, const std::string& to);

}  // namespace tovalen::platform

// A file written beside its final name and published there only when complete: the output
// of an action appears whole or not at all, and never replaces anything.
#pragma once

#include <optional>
#include <string>

#include "platform/files.h"

namespace tovalen::platform {

// ".tovalen-{pid}-{ns}.tmp" in the folder of an output that is about to be published, created
// new and never through a link. Dropped before it is published, it is closed and removed.
class TempSibling {
 public:
  TempSibling() = default;
  ~TempSibling();
  TempSibling(const TempSibling&) = delete;
  TempSibling& operator=(const TempSibling&) = delete;

  // Opens the folder of `output` (an absolute path) and creates the temporary file in it.
  std::optional<IoError> create(const std::string& output);

  // The open temporary file, for writing; -1 before create() and after publish().
  int fd() const { return fd_; }
  // Its full path; empty when there is none.
  std::string path() const;

  // Flushes the data to the device, closes the file and gives it the output's name without
  // replacing anything there (renameat2 RENAME_NOREPLACE, or a hard link and then removal of
  // the temporary name where the file system lacks it). A name that is taken by now, a
  // dangling link included, fails with EEXIST (is_name_taken). On any failure the temporary
  // file is removed.
  std::optional<IoError> publish();

 private:
  void discard();
  int dir_fd_ = -1;
  int fd_ = -1;
  std::string folder_;
  std::string target_name_;
  std::string temp_name_;
};

// Removes one file (not a folder); a link is removed, never followed.
std::optional<IoError> remove_file(const std::string& path);

}  // namespace tovalen::platform

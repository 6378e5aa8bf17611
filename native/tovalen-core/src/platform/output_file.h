// A new output file written through a descriptor and read back before it is kept. Created
// either under its own name, create-new, or as a temporary sibling that replaces the name
// atomically when published; until then every failure removes what was created, and a file
// already standing under the name is never touched by a write that fails.
#pragma once

#include <optional>
#include <string>

#include "platform/files.h"

namespace tovalen::platform {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // an unpublished file is closed and removed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates `path` itself, only if nothing stands there (not even a dangling link).
  std::optional<IoError> create_new(const std::string& path);

  // Creates a temporary sibling of `path` (".tovalen-{pid}-{nanoseconds}.tmp", create-new, never
  // through a link); publish() renames it onto `path`.
  std::optional<IoError> create_replacing(const std::string& path);

  int fd() const { return fd_; }

  // Everything written so far, read through the descriptor.
  std::optional<IoError> read_back(std::string& out) const;

  // Flushes the data to the device and closes the file; a temporary sibling is then renamed
  // onto the path, replacing the file or link there as a whole. On failure nothing is kept.
  std::optional<IoError> publish();

 private:
  void discard();
  int fd_ = -1;
  std::string created_;  // the file this object made and removes unless published
  std::string final_;    // the name a temporary sibling is renamed to
};

}  // namespace tovalen::platform

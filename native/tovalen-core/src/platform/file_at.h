// Regular files inside a folder held open by descriptor (platform/dir_fd.h), told apart by
// what they hold rather than by inode number: some file systems give each name its own inode
// number (FUSE file systems without stable inodes, CIFS mounted with noserverino), so two
// names of one file there look like two files to a device-and-inode comparison.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dir_fd.h"
#include "platform/files.h"

namespace tovalen::platform {

struct FileState {
  FileIdentity identity;
  std::uint64_t size = 0;
  std::int64_t modified_s = 0;  // the content modification time: seconds since 1970
  std::int64_t modified_ns = 0;  // ...and nanoseconds within that second
  bool same_size_and_time(const FileState& other) const {
    return size == other.size && modified_s == other.modified_s && modified_ns == other.modified_ns;
  }
};

// What stands at `name` inside `dir` when it is a regular file (a link is not followed); none
// otherwise.
std::optional<FileState> regular_file_at(const DirFd& dir, const std::string& name);

// Opens the regular file at `name` inside `dir` (a link there is refused, never followed; a
// FIFO or device is refused without waiting), sets `opened` to the state of what was opened,
// then hands its bytes to `take` piece by piece until the end or until `take` answers false.
std::optional<IoError> read_file_at(const DirFd& dir, const std::string& name, FileState& opened,
                                    const std::function<bool(std::string_view)>& take);

}  // namespace tovalen::platform

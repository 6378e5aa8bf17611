// A file that is written under a temporary name beside its final name and appears under the
// final name only when complete. Every writer of a new or replacing output goes through it, so
// they all follow the same rules:
//
// - The temporary file ".tovalen-{pid}-{nanoseconds}.tmp" is created new in the target's
//   folder (O_EXCL, never through a link). The folder is held open by descriptor from then on,
//   so the file is published in the folder it was created in even if a path to it changes.
// - publish() flushes the data to the device before renaming, so a name never holds a file
//   whose contents a crash could lose, then renames the file onto the target name:
//     Replace::No  - atomically refuses a name that is taken by anything (a file, a folder, a
//                    link, a dangling link included); is_name_taken() tells that failure apart.
//     Replace::Yes - replaces a file or link at the name as a whole: a link is replaced, never
//                    written through. A folder there is not replaced.
//   and finally flushes the folder so that the new name itself survives a crash. The only
//   exception is Flush::WhenReplacing, for writers of many new files (see below).
// - The files a writer read (its inputs) are given with protect(). Just before the rename,
//   publish() looks at what stands under the target name in the held folder (a link not
//   followed) and refuses, with is_protected_file(), when it is one of them by device and
//   inode. The check is made on the folder the rename uses, so no change of paths between a
//   writer's own checks and the rename can lead the file onto an input.
// - On every failure, and when the object is dropped unpublished, the temporary file is closed
//   and removed, through the held folder and by the temporary name only; nothing that stood
//   under the target name is touched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dir_fd.h"
#include "platform/files.h"

namespace tovalen::platform {

enum class Replace : std::uint8_t { No, Yes };

// What publish() flushes to the device.
//   Always        - the data before the rename and the folder after it, in both modes.
//   WhenReplacing - the same with Replace::Yes; with Replace::No nothing is flushed. A crash
//                   may then leave the new name short or missing, but never loses anything
//                   that stood there before. Only for writers of many new files, where a flush
//                   per file multiplies the run time.
enum class Flush : std::uint8_t { Always, WhenReplacing };

class PendingFile {
 public:
  PendingFile() = default;
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // The target is `name` inside the open folder `dir`; `name` must be a single component
  // (EINVAL otherwise).
  std::optional<IoError> create_in(const DirFd& dir, const std::string& name);

  // The target is `path` itself; its folder is opened by path (links on the way are followed:
  // it is the folder the caller named). A path that cannot name a file ("/", "x/..", "x/")
  // fails with EISDIR.
  std::optional<IoError> create_beside(const std::string& path);

  // The open temporary file (opened for reading and writing); -1 when there is none.
  int fd() const { return fd_; }

  std::optional<IoError> write(std::string_view bytes);

  // Everything written so far, read back through the descriptor.
  std::optional<IoError> read_back(std::string& out) const;

  // publish() never replaces this file (see above). Kept for the life of the object.
  void protect(const FileIdentity& file) { protected_.push_back(file); }

  // Flushes, closes and renames the file onto its target by the rules above. Called once: after
  // it, successful or not, the object holds nothing.
  std::optional<IoError> publish(Replace replace, Flush flush = Flush::Always);

 private:
  std::optional<IoError> create_temp(int dir_fd, std::string target);
  bool target_is_protected() const;
  void discard();
  int dir_fd_ = -1;
  int fd_ = -1;
  std::string temp_name_;
  std::string target_name_;
  std::vector<FileIdentity> protected_;
};

// The error of publish(Replace::No) when something already stands under the target name.
bool is_name_taken(const IoError& error);

// The error of publish() when the target name holds a protected file.
bool is_protected_file(const IoError& error);

// The error of publish(Replace::Yes) when a folder stands under the target name.
bool is_folder_in_the_way(const IoError& error);

}  // namespace tovalen::platform

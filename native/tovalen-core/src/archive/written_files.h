// The files one extraction has written, so that it never replaces one of them: on a folder
// that takes names differing in case or Unicode form for one (a USB stick, an SMB share, NTFS,
// ext4 with casefold), a later entry's name can lead to a file an earlier entry wrote.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "archive/extract_plan.h"
#include "archive/zip_archive.h"
#include "lib/result.h"
#include "platform/dir_fd.h"
#include "platform/file_at.h"

namespace tovalen {

class WrittenFiles {
 public:
  // Records the file just published at `target`, looked up by its name in `folder`.
  void add(const ExtractTarget& target, const platform::DirFd& folder);

  // The entry of this run whose file stands under the target's name in `folder` now, if any.
  // A file there is taken for one this run wrote when it is one by device and inode; when the
  // name was free in the check pass and folds (case, Unicode form) to a name this run wrote in
  // that folder; or when it is not the file the check pass saw there, has the size and
  // modification time of a file this run wrote and holds that entry's bytes. The last two hold
  // where the file system gives each name its own inode number (FUSE without stable inodes,
  // CIFS with noserverino). Reading either file can fail: bad_archive or io_error.
  Result<std::optional<std::string>> owner_at(const ZipArchive& archive, const ExtractTarget& target,
                                              const platform::DirFd& folder) const;

 private:
  struct File {
    std::string entry;
    std::uint64_t index = 0;
  };
  std::vector<File> files_;
  std::map<std::pair<dev_t, ino_t>, std::size_t> by_identity_;
  std::map<std::string, std::size_t> by_folded_path_;
  using SizeAndTime = std::tuple<std::uint64_t, std::int64_t, std::int64_t>;
  std::multimap<SizeAndTime, std::size_t> by_size_and_time_;
};

}  // namespace tovalen

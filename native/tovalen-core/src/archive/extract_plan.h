// The check pass of an extraction: every entry is judged before anything is written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/zip_archive.h"
#include "lib/result.h"
#include "platform/file_at.h"
#include "platform/files.h"

namespace tovalen {

struct ExtractTarget {
  std::string target;  // absolute path the entry is written to
  std::uint64_t index = 0;
  bool is_dir = false;
  std::vector<std::string> components;  // the target below the root, one folder or file name each
  std::string entry;                    // the name as stored, for messages
  bool existed = false;                 // something stood at the target in the check pass
  std::optional<platform::FileState> file_before;  // ...and the regular file it was
};

struct ExtractRequest {
  std::string root;  // absolute, lexically normalised destination folder
  bool overwrite = false;
  std::optional<platform::FileIdentity> source;  // the archive file itself, never replaced
};

// Opens every entry header and plans its target, writing nothing. Refuses invalid_output_path
// when the root is something other than a folder, then (first failure in index order):
// bad_archive for an entry that cannot be opened; unsafe_archive_path for a name with a root, a
// drive prefix or "..", or one that would pass through a symbolic link below the root;
// unsafe_archive_path "压缩包条目名非法" for a name without a normal component, and for a path
// that an earlier entry makes a file where this one needs a folder or the other way round
// (details {"entry", "conflictsWith"}); would_overwrite for a file target that exists (a
// dangling link included) or that an earlier entry already plans, unless overwrite, and
// same_file_error for an existing file of one name that an earlier entry's different path
// leads to as well; output_would_overwrite_input for the archive itself.
Result<std::vector<ExtractTarget>> plan_extraction(const ZipArchive& archive, const ExtractRequest& request);

// refused / unsafe_archive_path {"entry"}: the entry would write outside the root.
CoreError unsafe_entry_error(std::string_view entry);

// refused / output_would_overwrite_input {"entry", "target"}: the target is the archive.
CoreError archive_itself_error(std::string_view target_display, std::string_view entry);

// refused / would_overwrite {"entry", "target"}.
CoreError would_overwrite_error(std::string_view target_display, std::string_view entry);

// refused / would_overwrite {"entry", "target", "conflictsWith"}: the target is the file the
// entry `earlier` of the same run leads to, on a folder that takes names differing in case or
// Unicode form for one (a USB stick, an SMB share, NTFS, ext4 with casefold). Overwrite does
// not allow it: what one run writes it never replaces.
CoreError same_file_error(std::string_view target_display, std::string_view entry, std::string_view earlier);

}  // namespace tovalen

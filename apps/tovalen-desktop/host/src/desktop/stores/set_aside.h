// A store file that exists but cannot be read as one is never written over: it is moved aside
// under a name of its own in the same folder, whole and with its mode, before anything new is
// published under its name.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <variant>

#include "desktop/platform/file_system.h"
#include "platform/files.h"

namespace tovalen::desktop {

// True when a read of a store file failed for a reason other than its absence (or a folder or
// special file standing there, which no publish replaces anyway): the file is there but
// cannot be taken.
inline bool unreadable(const std::optional<tovalen::platform::IoError>& err) {
  return err && !err->is_not_found() && !err->is_not_a_file();
}

// `path` + ".corrupt-" + the UTC time as YYYYMMDDTHHMMSSZ: annotations.json.corrupt-20261215T093000Z.
std::string set_aside_name(const std::string& path, std::chrono::system_clock::time_point at);

// Renames the file at `path` to its set-aside name (with "-2", "-3"… added while that name is
// taken; nothing is ever replaced) and answers the new path, or the error of the rename.
std::variant<std::string, platform::FsError> set_aside(platform::FileSystem& files, const std::string& path);

}  // namespace tovalen::desktop

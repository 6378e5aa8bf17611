// How many names a file has, for telling one file reached by two names that a folder does not
// tell apart (case, Unicode form) from a file with two hard links.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dir_fd.h"

namespace tovalen::platform {

// The link count of what stands at `name` inside `dir` (a link not followed); 0 when nothing
// does.
std::uint64_t link_count(const DirFd& dir, const std::string& name);

}  // namespace tovalen::platform

// The lock file that keeps the store's writers, in this process and in others, off each other's
// saves. Another process may hold it for as long as it likes (a second window mid-save, a backup
// tool, a child that inherited it), so it is never waited for without end.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "desktop/platform/file_system.h"

namespace tovalen::desktop {

// How long a save waits for the store's lock before it gives up.
inline constexpr std::chrono::milliseconds kStoreLockPatience{5000};

// Takes the lock file at `path` exclusively, trying without waiting again and again (short
// pauses between the tries) until `patience` has passed. EWOULDBLOCK when it was still held
// then; any other error at once.
std::optional<platform::FsError> lock_within(platform::FileSystem& files, const std::string& path,
                                             platform::FileLock& lock, std::chrono::milliseconds patience);

}  // namespace tovalen::desktop

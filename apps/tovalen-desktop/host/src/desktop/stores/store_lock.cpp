#include "desktop/stores/store_lock.h"

#include <algorithm>
#include <cerrno>
#include <thread>

namespace tovalen::desktop {

std::optional<platform::FsError> lock_within(platform::FileSystem& files, const std::string& path,
                                             platform::FileLock& lock, std::chrono::milliseconds patience) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point give_up = Clock::now() + patience;
  // Short pauses at first, so a save that only overlaps another one's fsync goes on at once.
  std::chrono::milliseconds pause{2};
  for (;;) {
    std::optional<platform::FsError> err = files.try_lock_exclusive(path, lock);
    if (!err || err->code != EWOULDBLOCK) return err;
    const Clock::time_point now = Clock::now();
    if (now >= give_up) return err;
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, give_up - now));
    pause = std::min(pause * 2, std::chrono::milliseconds{50});
  }
}

}  // namespace tovalen::desktop

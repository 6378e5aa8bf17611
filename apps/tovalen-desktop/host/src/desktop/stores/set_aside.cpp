/*
 * Moves a store file aside under a UTC-timestamped ".corrupt-" name, calling rename_new so no
 * existing file is replaced, and retrying with "-2" through "-100" while the name is taken.
 */
#include "desktop/stores/set_aside.h"

#include <cerrno>
#include <ctime>

namespace tovalen::desktop {

std::string set_aside_name(const std::string& path, std::chrono::system_clock::time_point at) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char stamp[32];
  // strftime returns the count of characters written (16 for this format), so the 32-byte buffer
  // holds it with room left.
  const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  return path + ".corrupt-" + std::string(stamp, length);
}

std::variant<std::string, platform::FsError> set_aside(platform::FileSystem& files, const std::string& path) {
  const std::string base = set_aside_name(path, std::chrono::system_clock::now());
  platform::FsError last{EEXIST};
  for (int n = 1; n <= 100; ++n) {
    std::string aside = n == 1 ? base : base + "-" + std::to_string(n);
    std::optional<platform::FsError> err = files.rename_new(path, aside);
    if (!err) return aside;
    last = *err;
    // Any error other than EEXIST ends the loop at once and is returned as is.
    if (err->code != EEXIST) break;
  }
  return last;
}

}  // namespace tovalen::desktop

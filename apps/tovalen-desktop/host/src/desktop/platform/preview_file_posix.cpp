#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "desktop/platform/preview_file.h"

namespace tovalen::desktop::platform {
namespace {

// One read asks for at most this much, so that a read is interrupted rarely and the kernel's
// copy runs in long stretches.
constexpr std::size_t kReadChunk = std::size_t{64} << 20;

PreviewFailure failure(PreviewFailure::Step step) { return PreviewFailure{step, FsError{errno}}; }

}  // namespace

std::optional<PreviewFailure> regular_file_size(const std::string& path, std::uint64_t& size) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return failure(PreviewFailure::Step::Metadata);
  if (!S_ISREG(st.st_mode)) return PreviewFailure{PreviewFailure::Step::NotRegular, {}};
  size = static_cast<std::uint64_t>(st.st_size);
  return std::nullopt;
}

std::optional<PreviewFailure> read_regular_file(const std::string& path, std::uint64_t max_bytes, ByteBuffer& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return failure(PreviewFailure::Step::Open);
  struct stat st {};
  std::optional<PreviewFailure> result;
  if (::fstat(fd, &st) != 0) {
    result = failure(PreviewFailure::Step::Open);
  } else if (!S_ISREG(st.st_mode)) {
    result = PreviewFailure{PreviewFailure::Step::NotRegular, {}};
  } else if (!out.reserve(static_cast<std::size_t>(max_bytes))) {
    result = failure(PreviewFailure::Step::Read);
  } else {
    while (out.free_size() > 0) {
      const ssize_t n = ::read(fd, out.free_space(), std::min(out.free_size(), kReadChunk));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        result = failure(PreviewFailure::Step::Read);
        break;
      }
      if (n == 0) break;
      out.grew(static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  if (result) {
    out = ByteBuffer();
  } else {
    out.trim();
  }
  return result;
}

}  // namespace tovalen::desktop::platform

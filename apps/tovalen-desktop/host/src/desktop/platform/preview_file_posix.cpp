/*
 * Checks and reads regular files for previews. regular_file_size answers stat's size by path.
 * read_regular_file opens the file, checks the opened descriptor again with fstat and copies at
 * most the limit into a ByteBuffer. Each failure names its step with errno, and a failed read
 * leaves the buffer empty.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "desktop/platform/preview_file.h"

namespace tovalen::desktop::platform {
namespace {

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
  // O_NOCTTY keeps a terminal from becoming the controlling one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return failure(PreviewFailure::Step::Open);
  struct stat st {};
  std::optional<PreviewFailure> result;
  if (::fstat(fd, &st) != 0) {
    result = failure(PreviewFailure::Step::Open);
  } else if (!S_ISREG(st.st_mode)) {
    result = PreviewFailure{PreviewFailure::Step::NotRegular, {}};
  } else if (auto error = out.append_file(fd, max_bytes)) {
    result = PreviewFailure{PreviewFailure::Step::Read, FsError{*error}};
  }
  ::close(fd);
  // append_file already empties the buffer on a read error; this reset also covers the fstat and
  // NotRegular cases.
  if (result) out = ByteBuffer();
  return result;
}

}  // namespace tovalen::desktop::platform

/*
 * Gives the file functions their POSIX bodies, each reporting failure as an IoError holding errno.
 * open_regular_file refuses anything but a regular file before reading. The whole-file and
 * descriptor reads share fill and read_rest over a DescriptorReader, which bound the bytes read
 * and report EFBIG past the bound. Fd closes a descriptor on every early return unless release
 * hands it on.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/files.h"
#include "platform/not_a_file_text.h"
#include "platform/path_text.h"
#include "platform/stoppable_read.h"

namespace tovalen::platform {
namespace {

// Owns a descriptor. release gives it away, so the destructor leaves it open.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int release() {
    int f = fd;
    fd = -1;
    return f;
  }
};


// Reads into out[used, out.size()) until that room is full or the file ends (`ended`); `used`
// counts the bytes read. From the start, byte k of the file lands at out[k] whatever the
// descriptor's offset. A read given up (stoppable_read.h) is ECANCELED.
std::optional<IoError> fill(DescriptorReader& reader, std::string& out, std::size_t& used, ReadFrom from,
                            bool& ended) {
  ended = false;
  while (used < out.size()) {
    // `used` doubles as the file offset, so with ReadFrom::Start byte k of the file lands at
    // out[k].
    const ssize_t n = reader.read(out.data() + used, out.size() - used, from, static_cast<off_t>(used));
    if (n < 0) return last_error();
    // A zero-byte read is end of file; a full buffer returns with `ended` still false.
    if (n == 0) {
      ended = true;
      break;
    }
    used += static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

}  // namespace

// A not-a-file error has code 0, so it takes the fixed text instead of strerror.
std::string IoError::message() const { return not_a_file ? std::string(not_a_file_text()) : std::strerror(code); }

bool IoError::is_not_found() const { return code == ENOENT; }

bool IoError::is_too_large() const { return code == EFBIG; }

bool IoError::is_cancelled() const { return code == ECANCELED; }

std::optional<IoError> open_regular_file(const std::string& path, int& fd) {
  // Without O_NONBLOCK, opening a FIFO waits until some process opens it for writing.
  Fd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.fd < 0) {
    // Some nodes cannot be opened at all (a socket gives ENXIO): what the name leads to says
    // why better than the error does.
    const IoError failure = last_error();
    struct stat st {};
    // stat follows links, so a socket or FIFO named directly or through a link is refused as not a
    // file rather than with the open's errno.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return IoError{0, true};
    return failure;
  }
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) return last_error();
  // open followed any link, so a link to a regular file is accepted here.
  if (!S_ISREG(st.st_mode)) return IoError{0, true};
  // Reads of the file itself block as usual.
  const int flags = ::fcntl(file.fd, F_GETFL);
  // O_NONBLOCK served only the open, so it is cleared before the descriptor is handed out.
  if (flags < 0 || ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return last_error();
  fd = file.release();
  return std::nullopt;
}

std::optional<IoError> open_regular_file_stream(const std::string& path, std::FILE*& out) {
  int fd = -1;
  if (auto err = open_regular_file(path, fd)) return err;
  Fd file(fd);
  // If fdopen fails, Fd still closes the descriptor; on success the stream owns it and it is
  // released.
  out = ::fdopen(file.fd, "rb");
  if (out == nullptr) return last_error();
  file.release();
  return std::nullopt;
}

std::optional<IoError> read_whole_file(const std::string& path, std::string& out) {
  FileIdentity ignored{};
  return read_whole_file(path, out, ignored);
}

std::optional<IoError> read_standard_input(std::string& out, std::size_t max_bytes, std::optional<FileIdentity>& file) {
  file.reset();
  struct stat st {};
  // A pipe or terminal leaves `file` empty.
  if (::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode)) file = FileIdentity{st.st_dev, st.st_ino};
  return read_to_end(STDIN_FILENO, out, ReadFrom::CurrentOffset, max_bytes);
}

std::optional<IoError> read_to_end(int fd, std::string& out, ReadFrom from) {
  // SIZE_MAX - 1 keeps read_rest's max_bytes + 1 from wrapping to zero.
  return read_to_end(fd, out, from, SIZE_MAX - 1);
}

namespace {

std::optional<IoError> read_rest(DescriptorReader& reader, std::string& out, ReadFrom from, std::size_t max_bytes) {
  out.clear();
  // One byte past the bound tells input that fills it exactly from input that goes on.
  const std::size_t room = max_bytes + 1;
  std::size_t used = 0;
  for (bool ended = false; !ended;) {
    // `used` reaches `room` only when fill filled the room without meeting the end.
    if (used == room) {
      out.clear();
      return IoError{EFBIG};
    }
    // With under 64 KiB free, the buffer grows by the larger of 64 KiB and half what is held,
    // capped at room. From 0 bytes it grows to 65536, and from 262144 full bytes to 393216.
    if (out.size() - used < 65536) out.resize(std::min(room, used + std::max<std::size_t>(65536, used / 2)));
    if (auto err = fill(reader, out, used, from, ended)) {
      out.clear();
      return err;
    }
  }
  out.resize(used);
  return std::nullopt;
}

}  // namespace

std::optional<IoError> read_to_end(int fd, std::string& out, ReadFrom from, std::size_t max_bytes) {
  DescriptorReader reader(fd);
  return read_rest(reader, out, from, max_bytes);
}

std::optional<IoError> current_directory(std::string& out) {
  std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
  if (!cwd) return last_error();
  out = cwd.get();
  return std::nullopt;
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The fixed text IoError::message gives for a refused non-regular file.
std::string_view not_a_file_text() { return "不是普通文件（文件夹、管道、设备或套接字）"; }

std::optional<std::string> canonicalize(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) return std::nullopt;
  return std::string(real.get());
}

std::optional<FileIdentity> identity(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

std::optional<FileStamp> file_stamp(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  // Seconds and nanoseconds are folded into one count so that FileStamp compares as a single
  // value.
  const std::int64_t changed = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
  return FileStamp{FileIdentity{st.st_dev, st.st_ino}, changed, static_cast<std::int64_t>(st.st_size)};
}

std::optional<std::uint64_t> file_size(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

std::optional<IoError> read_whole_file(const std::string& path, std::string& out, FileIdentity& file) {
  return read_whole_file(path, out, SIZE_MAX - 1, file);
}

std::optional<IoError> read_whole_file(const std::string& path, std::string& out, std::size_t max_bytes,
                                       FileIdentity& file) {
  int fd = -1;
  if (auto err = open_regular_file(path, fd)) return err;
  Fd opened(fd);
  struct stat st {};
  if (::fstat(opened.fd, &st) != 0) return last_error();
  file = FileIdentity{st.st_dev, st.st_ino};
  out.clear();
  DescriptorReader reader(opened.fd);
  // A reported size of zero or less does not prove the file empty, so it is read as a stream up to
  // the bound.
  if (st.st_size <= 0) return read_rest(reader, out, ReadFrom::CurrentOffset, max_bytes);
  const auto size = static_cast<std::size_t>(st.st_size);
  // A size already past the bound is refused before any byte is read.
  if (size > max_bytes) return IoError{EFBIG};
  // Exactly the size fstat gives, plus one byte that tells a file grown meanwhile from one read
  // whole: the buffer is sized once, never grown, copied or filled twice.
  out.resize(size + 1);
  std::size_t used = 0;
  bool ended = false;
  if (auto err = fill(reader, out, used, ReadFrom::CurrentOffset, ended)) {
    out.clear();
    return err;
  }
  out.resize(used);
  // Reading at most the announced size means the file was read whole, having stayed the same or
  // shrunk.
  if (used <= size) return std::nullopt;
  // Example: with max_bytes 10 a 10-byte file that grew reads 11 bytes, which is EFBIG.
  if (used > max_bytes) {
    out.clear();
    return IoError{EFBIG};
  }
  // It grew: the rest, as it comes.
  std::string rest;
  // The rest is bounded by what remains of max_bytes: with max_bytes 100 and 11 bytes read, at
  // most 89 more.
  if (auto err = read_rest(reader, rest, ReadFrom::CurrentOffset, max_bytes - used)) {
    out.clear();
    return err;
  }
  out += rest;
  return std::nullopt;
}

std::optional<IoError> write_new_file(const std::string& path, std::string_view bytes) {
  // O_EXCL with O_NOFOLLOW fails when anything, a link included, already stands at the name. The
  // 0666 mode is reduced by the umask.
  Fd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (file.fd < 0) return last_error();
  std::optional<IoError> failure;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(file.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      failure = last_error();
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // The data is flushed to the device before the file counts as written.
  if (!failure && ::fsync(file.fd) != 0) failure = last_error();
  if (failure) {
    ::close(file.release());
    ::unlink(path.c_str());
    return failure;
  }
  // A failed close can report a delayed write error, so it also removes the file.
  if (::close(file.release()) != 0) {
    IoError err = last_error();
    ::unlink(path.c_str());
    return err;
  }
  return std::nullopt;
}

std::optional<IoError> create_directories(const std::string& path) {
  // An empty path, or a folder that already exists, needs nothing done.
  if (path.empty() || is_directory(path)) return std::nullopt;
  // Ancestors are made first. The recursion stops at a missing or empty parent, and at a parent
  // equal to the path, which would otherwise never end.
  if (auto parent = parent_path(path); parent && !parent->empty() && *parent != path) {
    if (auto err = create_directories(*parent)) return err;
  }
  if (::mkdir(path.c_str(), 0777) == 0) return std::nullopt;
  IoError err = last_error();
  if (err.code == EEXIST && is_directory(path)) return std::nullopt;  // made meanwhile, or "x/."
  return err;
}

std::optional<IoError> open_for_overwrite(const std::string& path, int& fd) {
  // Unlike write_new_file, this follows links and replaces whatever content is there.
  fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return last_error();
  return std::nullopt;
}

std::optional<IoError> write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    done += static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

std::optional<IoError> close_file(int fd) {
  // A close interrupted by a signal is not reported as a failure.
  if (::close(fd) != 0 && errno != EINTR) return last_error();
  return std::nullopt;
}

}  // namespace tovalen::platform

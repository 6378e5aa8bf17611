#include "platform/local_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace tovalen::webview::platform {
namespace {

constexpr const char* kNotARegularFile = "不是普通文件";

OpenedLocalFile not_served(const char* why) {
  OpenedLocalFile file;
  file.status = 404;
  file.error = why;
  return file;
}

// A file of size 0 that yields a byte (or cannot be read from its start: /proc/self/pagemap
// refuses reads that are not whole entries) is not what its size says.
bool empty_as_reported(int fd) {
  char probe[8];
  return ::pread(fd, probe, sizeof probe, 0) == 0;
}

OpenedLocalFile check_opened_file(int fd) {
  OpenedLocalFile file;
  file.fd = fd;
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) return open_failure(errno);
  if (!S_ISREG(opened.st_mode)) return not_served(kNotARegularFile);
  if (opened.st_size == 0 && !empty_as_reported(fd)) return not_served("文件报告的大小为 0，读取时却有数据");
  struct statfs system {};
  if (::fstatfs(fd, &system) != 0) return open_failure(errno);
  if (is_pseudo_file_system(static_cast<std::int64_t>(system.f_type))) return not_served("系统伪文件（内核状态），不预览");
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  file.size = static_cast<std::uint64_t>(opened.st_size);
  return file;
}

}  // namespace

OpenedLocalFile::OpenedLocalFile(OpenedLocalFile&& other) noexcept
    : fd(std::exchange(other.fd, -1)), size(other.size), status(other.status), error(std::move(other.error)) {}

OpenedLocalFile::~OpenedLocalFile() {
  if (fd >= 0) ::close(fd);
}

int OpenedLocalFile::release() { return std::exchange(fd, -1); }

bool is_pseudo_file_system(std::int64_t type) {
  static constexpr std::array<std::int64_t, 20> kPseudo{
      PROC_SUPER_MAGIC,   SYSFS_MAGIC,          DEBUGFS_MAGIC,   TRACEFS_MAGIC,    SECURITYFS_MAGIC,
      SELINUX_MAGIC,      SMACK_MAGIC,          CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC, RDTGROUP_SUPER_MAGIC,
      0x62656570 /* configfs */, 0x65735543 /* fusectl */, EFIVARFS_MAGIC, PSTOREFS_MAGIC, BPF_FS_MAGIC,
      BINFMTFS_MAGIC,     NSFS_MAGIC,           OPENPROM_SUPER_MAGIC, USBDEVICE_SUPER_MAGIC, XENFS_SUPER_MAGIC};
  return std::find(kPseudo.begin(), kPseudo.end(), type) != kPseudo.end();
}

OpenedLocalFile open_failure(int error) {
  OpenedLocalFile file;
  file.status = (error == ENOENT || error == ENOTDIR) ? 404 : (error == EACCES || error == EPERM) ? 403 : 500;
  file.error = file.status == 404   ? "文件不存在"
               : file.status == 403 ? "没有权限读取该文件"
                                    : "无法打开文件（错误码 " + std::to_string(error) + "）";
  return file;
}

OpenedLocalFile open_regular_file(const std::string& path) {
  struct stat before {};
  if (::stat(path.c_str(), &before) != 0) return open_failure(errno);
  if (!S_ISREG(before.st_mode)) return not_served(kNotARegularFile);
  // Non-blocking, so that a file swapped for a FIFO after the look above cannot hang the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return open_failure(errno);
  return check_opened_file(fd);
}

OpenedLocalFile open_located_file(int located) {
  struct stat seen {};
  if (::fstat(located, &seen) != 0) return open_failure(errno);
  if (!S_ISREG(seen.st_mode)) return not_served(kNotARegularFile);
  // Opened again through its descriptor: the very file located, never what its path names now.
  const std::string again = "/proc/self/fd/" + std::to_string(located);
  const int fd = ::open(again.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return open_failure(errno);
  return check_opened_file(fd);
}

}  // namespace tovalen::webview::platform

namespace tovalen::webview::platform {

std::string read_bytes_at(int fd, std::uint64_t offset, std::size_t count) {
  std::string bytes(count, '\0');
  std::size_t filled = 0;
  while (filled < count) {
    const ssize_t n = ::pread(fd, bytes.data() + filled, count - filled, static_cast<off_t>(offset + filled));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    filled += static_cast<std::size_t>(n);
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace tovalen::webview::platform

#include "platform/preview_folder.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace tovalen::webview::platform {
namespace {

OpenedLocalFile outside_the_folder() {
  OpenedLocalFile file;
  file.status = 403;
  file.error = "文件不在网页所在的文件夹中";
  return file;
}

// A descriptor that only locates (O_PATH) what `relative` names below `folder`, each step of the
// way resolved by the kernel within the folder: -1 with errno EXDEV (or ELOOP, for the magic
// links of /proc) for what lies outside it. Where the kernel has no openat2 (before Linux 5.6),
// the name is resolved freely and the descriptor's own path is checked instead: the check is of
// the file found, which its name cannot change afterwards.
int locate_beneath(int folder, const std::string& folder_path, const std::string& relative) {
  open_how how{};
  how.flags = O_PATH | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  const long found = ::syscall(SYS_openat2, folder, relative.c_str(), &how, sizeof how);
  if (found >= 0 || errno != ENOSYS) return static_cast<int>(found);
  const int fd = ::openat(folder, relative.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return -1;
  char target[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
  const std::string prefix = folder_path == "/" ? folder_path : folder_path + "/";
  if (n <= 0 || folder_path.empty() || !std::string_view(target, static_cast<std::size_t>(n)).starts_with(prefix)) {
    ::close(fd);
    errno = EXDEV;
    return -1;
  }
  return fd;
}

}  // namespace

PreviewFolder::~PreviewFolder() { ::close(fd_); }

std::shared_ptr<const PreviewFolder> PreviewFolder::open(const std::string& path, int& status, std::string& error) {
  const int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    OpenedLocalFile failed = open_failure(errno);
    status = failed.status;
    error = std::move(failed.error);
    return nullptr;
  }
  return std::shared_ptr<const PreviewFolder>(new PreviewFolder(fd));
}

std::string PreviewFolder::real_path() const {
  char target[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd_);
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

OpenedLocalFile PreviewFolder::open_file(const std::string& relative) const {
  const int located = locate_beneath(fd_, real_path(), relative);
  if (located < 0) return errno == EXDEV || errno == ELOOP ? outside_the_folder() : open_failure(errno);
  OpenedLocalFile file = open_located_file(located);
  ::close(located);
  return file;
}

OpenedLocalFile PreviewFolder::open_chosen_file(const std::string& name) const {
  const int located = ::openat(fd_, name.c_str(), O_PATH | O_CLOEXEC);
  if (located < 0) return open_failure(errno);
  OpenedLocalFile file = open_located_file(located);
  ::close(located);
  return file;
}

}  // namespace tovalen::webview::platform

// The folder of a previewed page, held open, and the files a page of it may be served: those
// that really lie within that folder. Names inside it are resolved from the folder as it was
// opened, each step by the file system itself, so that a symbolic link (a file, a folder,
// "root -> /") or a folder swapped for a link after the preview started leads nowhere outside,
// and no window lies between the check and the file that is served.
#pragma once

#include <memory>
#include <string>

#include "platform/local_file.h"

namespace tovalen::webview::platform {

class PreviewFolder {
 public:
  ~PreviewFolder();
  PreviewFolder(const PreviewFolder&) = delete;
  PreviewFolder& operator=(const PreviewFolder&) = delete;

  // Holds the folder `path` open (a link naming it is followed: the folder the user's file lies
  // in is the one the preview reads from). Null, with `status` and `error` set, when it cannot.
  static std::shared_ptr<const PreviewFolder> open(const std::string& path, int& status, std::string& error);

  // Opens `relative` (a path below the folder, without "." or ".." segments) as
  // open_regular_file does, when what it names really lies within the folder; a link leading
  // out of it (an absolute one, one climbing above it, one of /proc) is 403.
  OpenedLocalFile open_file(const std::string& relative) const;

  // The opened file `name` of the folder itself, following a link of that name wherever it
  // leads: the file the user chose, which the preview's other files are bound to the folder of.
  OpenedLocalFile open_chosen_file(const std::string& name) const;

  // Where the folder really is, as the system names it now.
  std::string real_path() const;

 private:
  explicit PreviewFolder(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace tovalen::webview::platform

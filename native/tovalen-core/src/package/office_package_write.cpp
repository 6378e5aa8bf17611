/*
 * Serializes a Package through ZipWriter one entry at a time, in vector order, and then finishes
 * the archive. write_package wraps this with folder creation, opening and closing.
 */
#include "inspect/input_path.h"
#include "package/office_package.h"
#include "package/zip_writer.h"
#include "platform/files.h"
#include "platform/path_text.h"

namespace tovalen {

Status write_package_to_fd(const Package& package, int fd) {
  ZipWriter writer(fd);
  for (const PackageEntry& entry : package) {
    // The first entry that fails, such as a duplicate name, stops the write before finish().
    TOVALEN_TRY(entry.is_dir ? writer.add_directory(entry.name) : writer.add_file(entry.name, entry.data));
  }
  return writer.finish();
}

Status write_package(const Package& package, const std::string& path) {
  if (auto parent = platform::parent_path(path); parent && !parent->empty()) {
    if (auto err = platform::create_directories(*parent)) return map_io_error(*err);
  }
  int fd = -1;
  if (auto err = platform::open_for_overwrite(path, fd)) return map_io_error(*err);
  Status written = write_package_to_fd(package, fd);
  // The file is closed even after a failed write. In that case the write error is returned rather
  // than any close error.
  auto closed = platform::close_file(fd);
  if (!written) return written;  // the partial file stays; callers that mind write a temporary sibling
  if (closed) return map_io_error(*closed);
  return ok_status();
}

}  // namespace tovalen

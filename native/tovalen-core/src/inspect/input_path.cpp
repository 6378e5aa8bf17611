#include "inspect/input_path.h"

#include "platform/path_text.h"
#include "platform/windows_path.h"

namespace tovalen {

CoreError map_io_error(const platform::IoError& error) {
  return core_error(error.is_not_found() ? ErrorClass::Input : ErrorClass::Internal, "io_error",
                    error.message());
}

Result<std::string> resolve_input_path(std::string_view path) {
  std::string absolute;
  if (platform::is_absolute(path)) {
    absolute = std::string(path);
  } else {
    std::string cwd;
    if (auto err = platform::current_directory(cwd)) return map_io_error(*err);
    absolute = platform::join_path(cwd, path);
  }
  if (!platform::exists(absolute)) {
    const std::string shown = platform::display_path(absolute);
    return with_details(input_error("file_not_found", "文件不存在：" + shown), json{{"path", shown}});
  }
  if (auto canonical = platform::canonicalize(absolute)) {
    return platform::strip_verbatim_prefix(*canonical);
  }
  return absolute;
}

}  // namespace tovalen

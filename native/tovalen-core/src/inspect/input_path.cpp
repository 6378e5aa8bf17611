#include "inspect/input_path.h"

#include "lib/cancellation.h"
#include "platform/file_ops.h"
#include "platform/not_a_file_text.h"
#include "platform/path_text.h"
#include "platform/windows_path.h"

namespace tovalen {

CoreError map_io_error(const platform::IoError& error) {
  return core_error(error.is_not_found() ? ErrorClass::Input : ErrorClass::Internal, "io_error",
                    error.message());
}

CoreError not_a_file_error(const std::string& path) {
  const std::string shown = platform::display_path(path);
  return with_details(input_error("not_a_file", std::string(platform::not_a_file_text()) + "：" + shown), json{{"path", shown}});
}

CoreError map_read_error(const platform::IoError& error, const std::string& path) {
  if (error.is_cancelled()) return cancelled_error();
  return error.is_not_a_file() ? not_a_file_error(path) : map_io_error(error);
}

Status read_input_file(const std::string& path, std::string& out) {
  if (auto err = platform::read_whole_file(path, out)) return map_read_error(*err, path);
  return ok_status();
}

Status read_input_file(const std::string& path, std::string& out, platform::FileIdentity& file) {
  if (auto err = platform::read_whole_file(path, out, file)) return map_read_error(*err, path);
  return ok_status();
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
  // A name that leads to no regular file (a link to /dev/null named x.txt) keeps the name the
  // user gave: that name, not the target's, is what the format is read from and what the
  // refusal to read it shows.
  // Its folder is still resolved, so that the name shown is the one the other refusals show.
  if (!platform::is_regular_file(absolute)) {
    const std::size_t slash = absolute.find_last_of('/');
    std::string name = absolute.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return absolute;
    if (auto folder = platform::canonicalize(slash == 0 ? "/" : absolute.substr(0, slash))) {
      return platform::join_path(platform::strip_verbatim_prefix(*folder), name);
    }
    return absolute;
  }
  if (auto canonical = platform::canonicalize(absolute)) {
    return platform::strip_verbatim_prefix(*canonical);
  }
  return absolute;
}

}  // namespace tovalen

/*
 * Checks a new output path against its input in a fixed order: the input must resolve, the output
 * is made absolute, and it is refused as the input itself, as existing, without a parent folder,
 * and last without a file name.
 */
#include "lib/output_path.h"

#include "inspect/input_path.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/windows_path.h"

namespace tovalen {
namespace {

CoreError overwrite_input() { return refused_error("output_would_overwrite_input", "输出路径不能是原文件"); }

}  // namespace

Result<std::string> check_output_path(std::string_view input, std::string_view output) {
  auto resolved = resolve_input_path(input);
  // A missing or unreadable input fails first, before the output is looked at.
  if (!resolved) return std::move(resolved).error();

  std::string absolute;
  if (platform::is_absolute(output)) {
    absolute = std::string(output);
  } else {
    std::string cwd;
    if (auto err = platform::current_directory(cwd)) return map_io_error(*err);
    absolute = platform::join_path(cwd, output);
  }

  if (platform::same_path_text(absolute, *resolved)) return overwrite_input();
  // Catches forms such as "src/../src/in.docx" that the raw text comparison misses; the verbatim
  // prefix is stripped so both sides compare as plain text.
  if (auto canonical = platform::canonicalize(absolute)) {
    if (platform::same_path_text(platform::strip_verbatim_prefix(*canonical), *resolved)) {
      return overwrite_input();
    }
  }
  // Another name of the same file (a hard link) is the input too.
  const auto out_id = platform::identity(absolute);
  if (out_id && out_id == platform::identity(*resolved)) return overwrite_input();

  // Any existing identity is refused, a folder as well as a file: "src/" gives output_exists.
  if (out_id) return refused_error("output_exists", "输出文件已存在：" + platform::display_path(absolute));

  if (auto parent = platform::parent_path(absolute); parent && !parent->empty()) {
    if (!platform::is_directory(*parent)) {
      return input_error("output_parent_missing", "输出目录不存在：" + platform::display_path(*parent));
    }
  }
  // Checked last, so "src/in.docx/" still reports overwriting the input.
  if (!names_a_file(absolute)) return output_without_file_name_error(absolute);
  return absolute;
}

// Only '/' is taken as a separator: "out/" ends in an empty component.
bool names_a_file(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return !last.empty() && last != "." && last != "..";
}

CoreError invalid_output_path_error(std::string message) {
  return input_error("invalid_output_path", std::move(message));
}

CoreError output_without_file_name_error(const std::string& path) {
  return invalid_output_path_error("输出路径没有文件名：" + platform::display_path(path));
}

}  // namespace tovalen

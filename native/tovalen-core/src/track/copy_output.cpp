#include "track/copy_output.h"

#include "inspect/input_path.h"
#include "lib/output_path.h"
#include "lib/sha256.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/pending_file.h"
#include "platform/windows_path.h"

namespace tovalen {

Result<std::string> absolute_output_path(std::string_view output) {
  if (platform::is_absolute(output)) return std::string(output);
  std::string cwd;
  if (auto err = platform::current_directory(cwd)) return map_io_error(*err);
  return platform::join_path(cwd, output);
}

bool output_names_input(const std::string& absolute_output, const std::string& resolved_input) {
  const auto canonical_input = platform::canonicalize(resolved_input);
  const auto canonical_output = platform::canonicalize(absolute_output);
  if (canonical_input && canonical_output) {
    if (platform::same_path_text(platform::strip_verbatim_prefix(*canonical_output),
                                 platform::strip_verbatim_prefix(*canonical_input))) {
      return true;
    }
  } else if (platform::same_path_text(absolute_output, resolved_input)) {
    return true;
  }
  // "missing/../input.docx" cannot be canonicalised, yet once the folder is made it is the input.
  if (!canonical_output &&
      platform::same_path_text(platform::normalize_lexically(absolute_output), resolved_input)) {
    return true;
  }
  // Another name of the same file: truncating or replacing it would lose the input all the same.
  const auto output_id = platform::identity(absolute_output);
  return output_id && output_id == platform::identity(resolved_input);
}

CoreError output_is_input_error(const std::string& absolute_output) {
  return with_details(refused_error("output_would_overwrite_input",
                                    "安全限制：输出路径不能等于输入路径。请保留原件并指定新文件。"),
                      json{{"path", platform::display_path(absolute_output)}});
}

CoreError output_exists_error(const std::string& absolute_output) {
  const std::string shown = platform::display_path(absolute_output);
  return with_details(
      refused_error("output_exists", "输出文件已存在：" + shown + "。确认要覆盖这个输出副本请加 --force。"),
      json{{"output", shown}});
}

Result<std::string> write_copy(const Package& package, const std::string& absolute_output, const CopyInput& input,
                               bool force, const std::function<Status(std::string_view written)>& check) {
  const std::string& resolved_input = input.resolved;
  if (auto parent = platform::parent_path(absolute_output); parent && !parent->empty()) {
    if (auto err = platform::create_directories(*parent)) return map_io_error(*err);
  }
  // The folders now exist, so every form of the output path can be resolved.
  if (output_names_input(absolute_output, resolved_input)) return output_is_input_error(absolute_output);

  // Removed by its destructor on every path that does not publish it, so the output's name
  // never holds a partial or refused copy.
  platform::PendingFile file;
  // Whatever the output's path leads to by the time of publishing.
  file.protect(input.file);
  if (auto err = file.create_beside(absolute_output)) return map_io_error(*err);
  TOVALEN_TRY(write_package_to_fd(package, file.fd()));
  std::string written;
  if (auto err = file.read_back(written)) return map_io_error(*err);
  TOVALEN_TRY(check(written));
  // Without force nothing standing there is replaced, so the input cannot be; with it, the
  // output may name the input by now (a link made meanwhile).
  if (force && output_names_input(absolute_output, resolved_input)) return output_is_input_error(absolute_output);
  if (auto err = file.publish(force ? platform::Replace::Yes : platform::Replace::No)) {
    if (platform::is_protected_file(*err)) return output_is_input_error(absolute_output);
    // Made by someone else since the existence check: never replaced without --force.
    if (!force && platform::is_name_taken(*err)) return output_exists_error(absolute_output);
    if (platform::is_folder_in_the_way(*err)) {
      return invalid_output_path_error("输出路径是文件夹，不能写成文件：" + platform::display_path(absolute_output));
    }
    return map_io_error(*err);
  }
  return sha256_hex(written);
}

}  // namespace tovalen

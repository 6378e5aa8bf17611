// The gate for an output file that must be created new next to a given source.
#pragma once

#include <string>
#include <string_view>

#include "lib/result.h"

namespace tovalen {

// Resolves the input, makes the output absolute and refuses: the input itself (by path text,
// canonical path or file identity), an existing output, a missing parent folder, and then a
// path that names no file (invalid_output_path). Returns the absolute (not canonical) output
// path.
Result<std::string> check_output_path(std::string_view input, std::string_view output);

// Whether the path's last component can be a file's name: not empty, "." or "..", and no
// separator after it ("out/" names a folder).
bool names_a_file(std::string_view path);

// input / invalid_output_path, without details: the output cannot be written as a file where it
// is. `message` says why and names the path.
CoreError invalid_output_path_error(std::string message);

// invalid_output_path "输出路径没有文件名：{}" with the path's display form.
CoreError output_without_file_name_error(const std::string& path);

}  // namespace tovalen

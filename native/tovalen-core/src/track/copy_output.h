// Where the tracked copy goes: the output path as the writer sees it, the test that it is not
// the input by any name, and the write that keeps the copy only once it has been read back and
// checked.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "lib/result.h"
#include "package/office_package.h"
#include "platform/files.h"

namespace tovalen {

// Absolute, joined onto the current directory when relative (io_error when that cannot be
// read); not normalised.
Result<std::string> absolute_output_path(std::string_view output);

// True when the output names the resolved input: the same canonical path (or, when either
// cannot be canonicalised, the same path text), the same path once "." and ".." are resolved
// in the text when the output cannot be canonicalised (a folder on the way is missing), or the
// same file by device and inode (a hard link).
bool output_names_input(const std::string& absolute_output, const std::string& resolved_input);

// output_would_overwrite_input, with the output path in the details.
CoreError output_is_input_error(const std::string& absolute_output);

// output_exists, with the hint that --force allows replacing the copy.
CoreError output_exists_error(const std::string& absolute_output);

// The input of the copy: its resolved path, and the file its bytes were read from.
struct CopyInput {
  std::string resolved;
  platform::FileIdentity file;
};

// Writes the package to the output: missing folders are created, and the copy is written beside
// the output under a temporary name and renamed onto it, replacing a file or link that stands
// there only with `force` (output_exists otherwise, a dangling link included), never a folder
// (invalid_output_path). `check` is given the bytes as written (read back through the file) and
// may refuse them; the output is published only when they pass, the output still does not name
// the input, and the name in the folder the copy is renamed in is not the input's file
// (output_would_overwrite_input). Returns the SHA-256 of the kept file.
Result<std::string> write_copy(const Package& package, const std::string& absolute_output, const CopyInput& input,
                               bool force, const std::function<Status(std::string_view written)>& check);

}  // namespace tovalen

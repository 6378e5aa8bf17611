// Input paths as every action sees them, and file-system errors as core errors.
#pragma once

#include <string>
#include <string_view>

#include "lib/result.h"
#include "platform/files.h"

namespace tovalen {

// Absolute (joined onto the current directory), required to exist (file_not_found otherwise),
// then canonical when canonicalization succeeds. The result is path bytes; show it with
// platform::display_path.
Result<std::string> resolve_input_path(std::string_view path);

// io_error with the system's text; class input for "not found", internal otherwise.
CoreError map_io_error(const platform::IoError& error);

// input / not_a_file {"path"}: a folder, FIFO, device or socket where a file is to be read.
CoreError not_a_file_error(const std::string& path);

// A failure to read the input at `path`: not_a_file when it names no regular file, cancelled
// for a read given up (platform/stoppable_read.h), else map_io_error.
CoreError map_read_error(const platform::IoError& error, const std::string& path);

// The whole regular file at a resolved input path, as every action reads its inputs; errors
// through map_read_error.
Status read_input_file(const std::string& path, std::string& out);

// As above, and the identity of the file the bytes came from (the file a writer must never
// replace).
Status read_input_file(const std::string& path, std::string& out, platform::FileIdentity& file);

}  // namespace tovalen

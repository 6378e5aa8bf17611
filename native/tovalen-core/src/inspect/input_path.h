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

}  // namespace tovalen

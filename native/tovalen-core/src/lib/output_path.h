// The gate for an output file that must be created new next to a given source.
#pragma once

#include <string>
#include <string_view>

#include "lib/result.h"

namespace tovalen {

// Resolves the input, makes the output absolute and refuses: the input itself (by path text,
// canonical path or file identity), an existing output, a missing parent folder. Returns the
// absolute (not canonical) output path.
Result<std::string> check_output_path(std::string_view input, std::string_view output);

}  // namespace tovalen

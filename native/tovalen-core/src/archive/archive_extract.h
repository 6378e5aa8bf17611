// Safe extraction of zip-family archives below a destination folder.
#pragma once

#include <string>
#include <vector>

#include "archive/extract_plan.h"
#include "lib/json_text.h"
#include "lib/result.h"

namespace tovalen {

// The write pass: creates the root (and its missing ancestors), then writes the planned
// targets in order, each file streamed in chunks to a temporary sibling and renamed into
// place, never through a symbolic link below the root, and never onto a file the same run
// wrote (same_file_error, checked before the entry is written). Returns the display paths of
// the written files. Stops at the first failure; files written before it stay.
Result<std::vector<std::string>> write_extraction(const ZipArchive& archive, const ExtractRequest& request,
                                                  const std::vector<ExtractTarget>& plan);

// archive.extract: "path" (required), "dest" (required), "overwrite" (flag). Checks every
// entry before the first byte is written. Answers {"written", "files"}.
Result<json> archive_extract(const json& params);

}  // namespace tovalen

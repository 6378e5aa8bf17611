// Copies of a console result (the global --out and apply's --audit). A copy may replace any
// file but the ones the call reads, whatever name or link leads to them.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json_text.h"
#include "platform/files.h"

namespace tovalen::cli {

// The files an action call reads, as its parameters name them: "path", "before" and "after",
// "input", "source", or the reviewed document of review.export. Other actions read none.
std::vector<std::string> call_input_paths(std::string_view action, const json& params);

// Writes `text` and a line feed to `path`, creating missing folders (a failure there is
// ignored): under a temporary name beside it, then renamed onto it, so that a file or link
// there is replaced whole and never written through. Refused when `path` is one of `inputs` by
// path, link or another name, or one of the files in `read_files`, also when it becomes one
// before the rename. A failure or a refusal is one line on `err`, "写入 {path} 失败：{reason}",
// and changes nothing else.
void write_output_copy(const std::string& path, const std::string& text, const std::vector<std::string>& inputs,
                       const std::vector<platform::FileIdentity>& read_files, std::ostream& err);

}  // namespace tovalen::cli

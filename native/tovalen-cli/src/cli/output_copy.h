// Copies of a console result (the global --out and apply's --audit). A copy may replace any
// file but the ones the call reads or writes, whatever name or link leads to them.
#pragma once

#include <optional>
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

// The files an action call writes, as its parameters and answer name them: the "output" of the
// track-changes writer, review.apply, review.export and agent.dispatch (whether or not the call
// got as far as writing it), and the "files" an extraction answers.
std::vector<std::string> call_output_paths(std::string_view action, const json& params, const json& envelope);

// What a copy must never replace.
struct CallFiles {
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  std::vector<platform::FileIdentity> read;  // taken when the console read them (patch, parameters)
};

// Where a copy goes, and what its name led to before the call: whatever is written or created
// there while the call runs, the call wrote.
struct CopyTarget {
  std::string path;
  std::optional<platform::FileStamp> before;
};

// Taken before the call.
CopyTarget copy_target(std::string path);

// Writes `text` and a line feed to each target, creating missing folders (a failure there is
// ignored): under a temporary name beside it, then renamed onto it, so that a file or link
// there is replaced whole and never written through. A target is refused when it leads to a
// file of `call` by path, link or another name, names an output of the call, or holds a file
// written or created there since copy_target; also when it comes to lead to such a file before
// the rename. Every target is judged before the first is written, so that one copy is never
// taken for a file of the call. A failure or a refusal is one line on `err`,
// "写入 {path} 失败：{reason}" with the path in display form, and changes nothing else.
void write_output_copies(const std::vector<CopyTarget>& targets, const std::string& text, const CallFiles& call,
                         std::ostream& err);

}  // namespace tovalen::cli

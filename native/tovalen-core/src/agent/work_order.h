// The work order: the only instruction an agent receives, a Chinese text naming the two files
// of its work directory, the overall request, the annotations and four fixed hard constraints.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/dispatch_request.h"

namespace tovalen {

// `copy` and `target` are the display forms of the read-only copy and of the target in the
// work directory; the real source and output paths never appear. Every line ends with "\n".
// The instruction (when not blank), unit texts and notes are trimmed of Unicode white space;
// unit ids are written as given. Pure: touches no file and no environment.
std::string build_work_order(std::string_view copy, std::string_view target,
                             const std::optional<std::string>& instruction,
                             const std::vector<Annotation>& annotations);

}  // namespace tovalen

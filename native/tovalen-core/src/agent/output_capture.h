// What an agent printed: drained whole from its pipes, shortened to a tail for the report.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/pipe_io.h"

namespace tovalen {

inline constexpr std::size_t TAIL_LIMIT = 8192;

// The text unchanged when it has at most TAIL_LIMIT bytes; else "…（已截断前 {n} 字节）\n"
// followed by its last bytes, at most TAIL_LIMIT of them, beginning on a character boundary
// ({n} is the number of bytes dropped).
std::string tail_text(std::string_view text);

// The body of a reader thread: reads the pipe end (none: "") to its end, or until `stop` and
// then what is already there, closes it, and answers the bytes as UTF-8 text with each
// ill-formed sequence replaced by U+FFFD. Never fails.
std::string read_pipe_to_string(platform::PipeEnd pipe, const platform::StopSignal& stop);

}  // namespace tovalen

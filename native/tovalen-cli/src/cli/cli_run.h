// One run of the console face: parse, call the core once, print, copy, exit code.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json_text.h"

namespace tovalen::cli {

struct Console {
  std::ostream& out;
  std::ostream& err;
  bool stdout_is_terminal = false;
};

// `args` are the process arguments, the program path first. Returns the exit code: 0, 1 (input),
// 2 (refused, or a usage error), 3 (internal) or 64 (the run's own argument errors).
int run_cli(const std::vector<std::string>& args, Console& console);

// "--note" text to an annotation: "unit=note" gives {unitId, note}; without "=" only {note}.
json parse_note(std::string_view text);

// The exit code an envelope stands for.
int exit_code_for(const json& envelope);

}  // namespace tovalen::cli

// Turns the process arguments into a Cli record, or into the page to print and the exit code
// for a help or version request or a usage error.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "cli/cli_model.h"

namespace tovalen::cli {

struct ParseExit {
  bool to_stderr = false;
  std::string text;  // printed as is
  int code = 0;      // 0 for help and version, 2 for usage errors
};

// `args` are the process arguments, the program path first.
std::variant<Cli, ParseExit> parse_cli(const std::vector<std::string>& args);

}  // namespace tovalen::cli

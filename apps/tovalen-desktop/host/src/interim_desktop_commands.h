// Until the desktop command handler is wired in, the window's host answers the two commands
// that need nothing but the start-up file; every other name is reported as not found.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovalen::host {

struct PageCallAnswer {
  enum Kind { Json, Bytes, Reject } kind = Json;
  std::string data;  // JSON text, bytes, or the rejection text
};

// `initial_file`: the start-up file exactly as typed, or null. `tovalen_actions`: {"actions":
// [{"description", "id"}, ...]} in the action table's order. False for any other name, with
// `answer` left as it was.
bool answer_without_command_handler(const std::optional<std::string>& startup_file, std::string_view command,
                                    PageCallAnswer& answer);

}  // namespace tovalen::host

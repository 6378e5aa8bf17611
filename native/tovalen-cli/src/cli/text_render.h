// The Chinese terminal text of a result envelope.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "lib/json_text.h"

namespace tovalen::cli {

// All lines on `out`, except the details line of a failure, which goes to `err`.
void render_text(const json& envelope, std::ostream& out, std::ostream& err);

// Line feeds become blanks; a text longer than `limit` characters keeps its first limit-1 and "…".
std::string truncate_for_display(std::string_view text, std::size_t limit);

// The text itself up to 60 UTF-8 bytes, else a placeholder pointing at the JSON's prompt.
std::string shorten_command_arg(std::string_view text);

}  // namespace tovalen::cli

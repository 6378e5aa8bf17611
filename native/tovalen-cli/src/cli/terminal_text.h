// Text made safe to print on a terminal: documents, archive names and error messages can carry
// escape sequences that would retitle or clear the terminal, or hide part of a line.
#pragma once

#include <string>
#include <string_view>

namespace tovalen::cli {

// Every control character (U+0000–U+001F, U+007F–U+009F) other than line feed and tab, and
// every byte that is not part of valid UTF-8, is shown as a visible escape "\xHH" (the code
// point, or the byte). All other text is kept as it is.
std::string escape_terminal_controls(std::string_view text);

}  // namespace tovalen::cli

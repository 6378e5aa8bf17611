// The JSON text of a page call's arguments read into a value, each string decoded once,
// straight into the buffer that keeps it. A general-purpose reader builds every string in
// buffers of its own that it frees without wiping, and the body of ai_settings_set carries the
// API key: through this reader the key exists once, in the value, where the command that takes
// it wipes it.
#pragma once

#include <optional>
#include <string_view>

#include "lib/json_text.h"

namespace tovalen::desktop {

// One JSON value (RFC 8259: white space around it, UTF-8, no comments, no trailing commas;
// a leading byte-order mark is skipped), or none. A repeated key keeps its last value; numbers are typed as the JSON library types
// them (integer, unsigned, floating point).
std::optional<json> read_payload_json(std::string_view text);

}  // namespace tovalen::desktop

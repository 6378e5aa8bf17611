// The page's arguments as the window layer hands them over: a raw byte body, or the JSON text
// of the argument object.
#pragma once

#include <optional>
#include <string_view>

#include "desktop/call.h"

namespace tovalen::desktop {

// The payload of one call; none when a JSON body is not one JSON value. A JSON body is read
// without leaving its texts behind in the reader's buffers (payload_json.h).
std::optional<CallPayload> read_call_payload(bool raw_bytes, std::string_view body);

}  // namespace tovalen::desktop

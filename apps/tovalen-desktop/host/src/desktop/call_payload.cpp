/*
 * Turns the window layer's call body into a CallPayload. A raw body is copied as bytes, a JSON
 * body is parsed, and an unparsable body yields none.
 */
#include "desktop/call_payload.h"

#include "desktop/payload_json.h"

namespace tovalen::desktop {

std::optional<CallPayload> read_call_payload(bool raw_bytes, std::string_view body) {
  if (raw_bytes) return CallPayload{RawBody{std::string(body)}};
  std::optional<json> parsed = read_payload_json(body);
  if (!parsed) return std::nullopt;
  return CallPayload{std::move(*parsed)};
}

}  // namespace tovalen::desktop

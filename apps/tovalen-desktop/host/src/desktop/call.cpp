/*
 * Compact JSON text for a ResolveJson, with invalid UTF-8 bytes replaced.
 */
#include "desktop/call.h"

namespace tovalen::desktop {

ResolveJson resolve_json(const json& value) {
  return ResolveJson{value.dump(-1, ' ', false, json::error_handler_t::replace)};
}

}  // namespace tovalen::desktop

// The single entry into the business logic: an action id and JSON parameters in, a result
// envelope out. Never fails outside the envelope: parameters nested too deep and memory
// running out inside an action are answered as errors too (action/call_guard.h).
#pragma once

#include <string_view>

#include "lib/json_text.h"

namespace tovalen {

json dispatch(std::string_view action_id, const json& params);

}  // namespace tovalen

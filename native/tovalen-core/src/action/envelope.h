// The one JSON shape that answers every action call.
#pragma once

#include <string_view>

#include "lib/core_error.h"

namespace tovalen {

inline constexpr std::string_view kTool = "tovalen-core/1.2.1";

// {ok true, version 1, tool, action_id} plus the members of an object result (any other
// result goes under "result").
json success_envelope(std::string_view action_id, json result);

// {ok false, version 1, tool, action_id, error {class, code, message, details?}}.
json failure_envelope(std::string_view action_id, CoreError error);

}  // namespace tovalen

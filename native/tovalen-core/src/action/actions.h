// The body of each action, routed by id.
#pragma once

#include <string_view>

#include "lib/json_text.h"

namespace tovalen {

// Runs the action named by a table id (already matched) and returns its result record.
Result<json> run_action(std::string_view id, const json& params);

}  // namespace tovalen

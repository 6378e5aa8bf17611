// tovalen_actions and initial_file.
#pragma once

#include <optional>
#include <string>

#include "lib/json_text.h"

namespace tovalen::desktop {

// {actions: [{description, id}, ...]}: every row of the action table, in its order.
json tovalen_actions_answer();

// The start-up file as a JSON text, or null.
json initial_file_answer(const std::optional<std::string>& initial_file);

}  // namespace tovalen::desktop

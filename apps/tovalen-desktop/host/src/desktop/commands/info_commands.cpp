/*
 * Builds the JSON answers of the two argument-free commands: every action table row as description
 * and id, and the start-up file or null.
 */
#include "desktop/commands/info_commands.h"

#include "action/action_table.h"

namespace tovalen::desktop {

json tovalen_actions_answer() {
  json actions = json::array();
  for (const ActionRow& row : ACTIONS) actions.push_back(json{{"description", row.description}, {"id", row.id}});
  return json{{"actions", std::move(actions)}};
}

json initial_file_answer(const std::optional<std::string>& initial_file) {
  return initial_file ? json(*initial_file) : json(nullptr);
}

}  // namespace tovalen::desktop

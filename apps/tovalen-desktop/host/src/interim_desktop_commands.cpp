/*
 * Answers the two page commands that need nothing but the start-up file by building a JSON value
 * and dumping it as compact text.
 */
#include "interim_desktop_commands.h"

#include "action/action_table.h"
#include "lib/json_text.h"

namespace tovalen::host {

bool answer_without_command_handler(const std::optional<std::string>& startup_file, std::string_view command,
                                    PageCallAnswer& answer) {
  json value;
  if (command == "initial_file") {
    value = startup_file ? json(*startup_file) : json(nullptr);
  } else if (command == "tovalen_actions") {
    json rows = json::array();
    for (const ActionRow& row : ACTIONS) rows.push_back({{"description", row.description}, {"id", row.id}});
    value = {{"actions", std::move(rows)}};
  } else {
    return false;
  }
  // The replace handler turns invalid UTF-8, such as in a start-up path, into replacement
  // characters instead of throwing.
  answer = {PageCallAnswer::Json, value.dump(-1, ' ', false, json::error_handler_t::replace)};
  return true;
}

}  // namespace tovalen::host

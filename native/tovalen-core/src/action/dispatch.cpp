/*
 * Looks the id up in the action table and runs the matching action through guarded_call, so depth
 * and memory failures come back as failure envelopes. An id not in the table gets an input
 * unknown_action error that lists every known id.
 */
#include "action/dispatch.h"

#include "action/action_table.h"
#include "action/actions.h"
#include "action/call_guard.h"
#include "action/envelope.h"

namespace tovalen {

json dispatch(std::string_view action_id, const json& params) {
  for (const ActionRow& row : ACTIONS) {
    if (row.id != action_id) continue;
    Result<json> outcome = guarded_call(action_id, params, [&] { return run_action(row.id, params); });
    if (!outcome) return failure_envelope(action_id, std::move(outcome).error());
    return success_envelope(action_id, std::move(outcome).value());
  }
  // Reached without the depth check, so an unknown id is named even when its parameters nest too
  // deep.
  json known = json::array();
  for (const ActionRow& row : ACTIONS) known.push_back(row.id);
  return failure_envelope(action_id, with_details(input_error("unknown_action", "未知动作：" + std::string(action_id)),
                                                  json{{"known", std::move(known)}}));
}

}  // namespace tovalen

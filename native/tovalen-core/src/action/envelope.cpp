/*
 * Builds the two shapes of an action's answer on one header of ok, version, tool and action_id: a
 * success merges or wraps its result, and a failure adds an error object.
 */
#include "action/envelope.h"

namespace tovalen {
namespace {

json header(bool ok, std::string_view action_id) {
  return {{"ok", ok}, {"version", 1}, {"tool", kTool}, {"action_id", action_id}};
}

}  // namespace

json success_envelope(std::string_view action_id, json result) {
  json env = header(true, action_id);
  if (result.is_object()) {
    // Members are written over the header, so a result member named "ok" or "tool" would replace
    // the header's value.
    for (auto& [key, value] : result.items()) env[key] = std::move(value);
  } else {
    env["result"] = std::move(result);
  }
  return env;
}

json failure_envelope(std::string_view action_id, CoreError error) {
  json err = {{"class", error_class_name(error.cls)}, {"code", error.code}, {"message", std::move(error.message)}};
  // "details" appears only when the error carries some.
  if (error.details) err["details"] = std::move(*error.details);
  json env = header(false, action_id);
  env["error"] = std::move(err);
  return env;
}

}  // namespace tovalen

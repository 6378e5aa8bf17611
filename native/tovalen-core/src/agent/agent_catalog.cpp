/*
 * Answers queries over the fixed AGENT_SPECS table: a linear search for an exact id, the ids in
 * table order, and one catalog row per entry that adds whether its program is found on PATH.
 */
#include "agent/agent_catalog.h"

#include "agent/program_lookup.h"
#include "platform/windows_path.h"

namespace tovalen {

const AgentSpec* find_agent_spec(std::string_view id) {
  for (const AgentSpec& spec : AGENT_SPECS) {
    if (spec.id == id) return &spec;
  }
  return nullptr;
}

json agent_ids() {
  json ids = json::array();
  for (const AgentSpec& spec : AGENT_SPECS) ids.push_back(spec.id);
  return ids;
}

json agent_catalog() {
  json agents = json::array();
  for (const AgentSpec& spec : AGENT_SPECS) {
    json args = json::array();
    for (std::string_view arg : spec.args) args.push_back(arg);
    // The lookup runs again on each call, so a program installed or removed between two calls
    // shows in the next catalog; no match gives installed false and a null resolvedPath.
    const auto found = find_on_path(spec.program);
    agents.push_back({{"args", std::move(args)},
                      {"id", spec.id},
                      {"installed", found.has_value()},
                      {"label", spec.label},
                      {"permissionNote", spec.permissionNote},
                      {"program", spec.program},
                      {"resolvedPath", found ? json(platform::display_path(*found)) : json(nullptr)}});
  }
  return {{"agents", std::move(agents)}};
}

}  // namespace tovalen

// The body of each action, routed by id.
#pragma once

#include <string_view>

#include "inspect/shadow_doc.h"
#include "inspect/snapshot_budget.h"
#include "lib/json_text.h"

namespace tovalen {

// Runs the action named by a table id (already matched) and returns its result record.
Result<json> run_action(std::string_view id, const json& params);

// The snapshot document.inspect answers with, from its parameters ("path").
Result<ShadowDoc> inspect_from_params(const json& params, const SnapshotCeiling* ceiling = nullptr);

}  // namespace tovalen

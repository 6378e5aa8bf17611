// The action document.apply-track-changes: its parameters, read in order, then the writer.
#pragma once

#include "lib/json_text.h"
#include "lib/result.h"

namespace tovalen {

// "patch" (any JSON value read as a Patch; missing_param "缺少参数 patch" when absent,
// bad_json when unreadable), "input" and "output" (required strings), "author" (a string, else
// "AI Tovalen"), "force" (only true counts). Answers the audit record.
Result<json> apply_track_changes_action(const json& params);

}  // namespace tovalen

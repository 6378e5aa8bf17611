// agent.dispatch: one agent program run on a read-only copy of a document in a private work
// directory; the file it writes is published create-new at the requested output path.
#pragma once

#include "agent/dispatch_report.h"
#include "agent/dispatch_request.h"
#include "lib/json_text.h"
#include "lib/result.h"

namespace tovalen {

// Checks the request (unknown_agent, the source's errors, stale_shadow,
// output_would_overwrite_input, output_exists, output_parent_missing), prepares the work
// directory and the work order, and unless `dryRun` runs the agent (agent_not_installed and the
// errors of run_agent_program). Afterwards it refuses a changed source
// (source_changed_during_dispatch) or copy (agent_modified_input_copy), a target that is not a
// file of the work directory of its own (agent_output_invalid), and publishes the target
// without replacing anything (output_exists), checking the source one last time just before.
// The source is only ever read; the work directory is removed on every way out. A non-zero
// exit and a time-out are report facts.
Result<DispatchReport> agent_dispatch(const DispatchRequest& request);

// The action body: the request read from `params`, then agent_dispatch, as a JSON result.
Result<json> agent_dispatch_action(const json& params);

}  // namespace tovalen

/*
 * Maps each action id to the function that builds its result record, through a chain of exact
 * comparisons in run_action that ends in an internal action_not_built error when no branch takes
 * the id. document.inspect and document.verify are built here on inspect_document, and both read
 * the required string parameter path. Every other action hands its parameters to its own module.
 * dispatch reaches run_action inside its guarded call, after it has matched the id against the
 * table.
 */
#include "action/actions.h"

#include "action/action_table.h"
#include "action/params.h"
#include "agent/agent_catalog.h"
#include "agent/agent_run.h"
#include "archive/archive_extract.h"
#include "archive/archive_listing.h"
#include "diff/document_diff.h"
#include "inspect/format_registry.h"
#include "inspect/inspect_document.h"
#include "review/review_apply.h"
#include "review/review_check.h"
#include "review/review_export.h"
#include "track/apply_action.h"

namespace tovalen {

// The ceiling is passed to inspect_document unchanged. A missing or non-string path returns
// require_str's error, and inspect_document is then never called.
Result<ShadowDoc> inspect_from_params(const json& params, const SnapshotCeiling* ceiling) {
  auto path = require_str(params, "path");
  if (!path) return std::move(path).error();
  return inspect_document(*path, ceiling);
}

namespace {

namespace id = action::id;

// Reached only when run_action has no branch for the id. It answers with an internal error, not an
// input error.
Result<json> not_built(std::string_view action) {
  return internal_error("action_not_built", "动作 " + std::string(action) + " 尚未在这个版本中实现");
}

Result<json> document_inspect(const json& params) {
  auto doc = inspect_from_params(params);
  if (!doc) return std::move(doc).error();
  return to_json(*doc);
}

// Unlike document.inspect, this passes the snapshot to verify_result rather than turning it into
// JSON, and it gives no ceiling.
Result<json> document_verify(const json& params) {
  auto path = require_str(params, "path");
  if (!path) return std::move(path).error();
  auto doc = inspect_document(*path);
  if (!doc) return std::move(doc).error();
  return verify_result(*doc);
}

}  // namespace

// The order of the checks does not change the outcome, since each one compares the whole id.
// document.formats and agent.catalog ignore params.
Result<json> run_action(std::string_view action, const json& params) {
  if (action == id::kDocumentInspect) return document_inspect(params);
  if (action == id::kDocumentVerify) return document_verify(params);
  if (action == id::kDocumentFormats) return list_formats();
  if (action == id::kDocumentDiff) return document_diff(params);
  if (action == id::kDocumentApplyTrackChanges) return apply_track_changes_action(params);
  if (action == id::kArchiveList) return archive_list(params);
  if (action == id::kArchiveExtract) return archive_extract(params);
  if (action == id::kAgentCatalog) return agent_catalog();
  if (action == id::kAgentDispatch) return agent_dispatch_action(params);
  if (action == id::kReviewCheck) return review_check_action(params);
  if (action == id::kReviewApply) return review_apply_action(params);
  if (action == id::kReviewExport) return review_export_action(params);
  return not_built(action);
}

}  // namespace tovalen

/*
 * Reads the apply-track-changes parameters and returns the first error found. It then passes them
 * to apply_track_changes and turns the audit that comes back into JSON.
 */
#include "track/apply_action.h"

#include "action/params.h"
#include "track/patch.h"
#include "track/track_changes.h"

namespace tovalen {

Result<json> apply_track_changes_action(const json& params) {
  const json* patch_value = find_param(params, "patch");
  if (patch_value == nullptr) return input_error("missing_param", "缺少参数 patch");
  auto patch = read_patch(*patch_value);
  // The patch is checked before input and output, so a call that lacks all three reports only the
  // patch error.
  if (!patch) return std::move(patch).error();
  auto input = require_str(params, "input");
  if (!input) return std::move(input).error();
  auto output = require_str(params, "output");
  if (!output) return std::move(output).error();
  ApplyOptions options;
  if (auto author = optional_str(params, "author")) options.author = std::move(*author);
  // "author" is set only when given, so ApplyOptions keeps its own default otherwise.
  options.force = flag_param(params, "force");

  auto audit = apply_track_changes(*input, *patch, *output, options);
  if (!audit) return std::move(audit).error();
  return audit_to_json(*audit);
}

}  // namespace tovalen

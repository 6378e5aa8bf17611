// The action review.apply: the accepted, confirmed and still current issues of a review
// written into a new copy of the reviewed Word, Excel or PowerPoint file. The source is only
// ever read.
#pragma once

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "lib/json_text.h"
#include "lib/result.h"
#include "review/review_records.h"

namespace tovalen {

struct ApplyRequest {
  std::vector<Issue> issues;
  std::vector<std::string> acceptedIds;  // duplicates count once
  std::unordered_set<std::string> confirmedIds;
  std::string input;
  std::string output;
};

// One accepted issue as it was written into the copy.
struct AppliedIssue {
  std::string issueId;
  StableLocation location;
  std::string original;
  std::string replacement;  // the suggestion as received
  std::string reason;
};

struct ApplyResult {
  FileRef input;   // the resolved source and the hash of the bytes the copy was made from
  FileRef output;  // the absolute output and the hash of the bytes read back from it
  std::string format;
  std::string createdAt;
  std::vector<AppliedIssue> applied;  // in the order the edits were made
  std::vector<std::string> skipped;   // ids of the issues not accepted, in input order
};

// Moments at which tests change the world under the action.
struct ApplyHooks {
  std::function<void()> after_checks;    // every issue checked, the source not yet read again
  std::function<void()> before_publish;  // the package edited in memory, nothing written yet
};

// Reads issues, acceptedIds, confirmedIds, input and output in that order: missing_param,
// bad_json (issues that are not Issue records) or bad_issue_ids (ids that are not strings).
Result<ApplyRequest> read_apply_params(const json& params);

// Refuses, before anything is written: no accepted id, the source's inspection errors, an
// unsafe output, issues that repeat an id, unknown accepted ids, accepted issues that need a
// confirmation they lack, that are stale, whose suggestion holds a character XML does not allow
// (unsafe_suggestion) or that overlap, PDF and other formats, a source that changed since it
// was inspected, and any failing edit. Then publishes the copy create-new
// (office_copy_publish.h).
Result<ApplyResult> review_apply(const ApplyRequest& request, const ApplyHooks& hooks = {});

// Unit id as text ascending, then the later span first: the order in which edits are made, so
// that no edit moves the offsets of those still to come in its unit.
bool compare_issue_span(const Issue& a, const Issue& b);

// Sorted keys: applied ({issueId, location, original, reason, replacement}), createdAt,
// format, input, output, skipped.
json write_apply_result(const ApplyResult& result);

// The action as dispatch runs it.
Result<json> review_apply_action(const json& params);

}  // namespace tovalen

/*
 * Carries out review.apply. read_apply_params turns dispatch parameters into an ApplyRequest,
 * review_apply checks and edits, and write_apply_result turns the outcome into JSON. review_apply
 * refuses, in a fixed order, bad ids, stale or unconfirmed accepted issues, and overlapping spans.
 * It then reads the source again, compares its hash with the inspection snapshot, edits the
 * package in memory, and publishes the copy. The two ApplyHooks run between these stages so tests
 * can change files between the checks and the writes.
 */
#include "review/review_apply.h"

#include <algorithm>
#include <unordered_map>

#include "action/params.h"
#include "inspect/input_path.h"
#include "inspect/inspect_document.h"
#include "lib/output_path.h"
#include "lib/sha256.h"
#include "lib/text_routines.h"
#include "lib/utf8.h"
#include "package/office_package.h"
#include "platform/files.h"
#include "platform/windows_path.h"
#include "review/office_copy_publish.h"
#include "review/office_issue_edits.h"
#include "xml/xml_chars.h"

namespace tovalen {
namespace {

// Stops at the first non-string element; duplicate ids are kept here and handled by the callers.
Result<std::vector<std::string>> read_id_array(const json& value, std::string_view name) {
  std::vector<std::string> ids;
  for (const json& element : value) {
    if (!element.is_string()) return input_error("bad_issue_ids", std::string(name) + " 必须是字符串数组");
    ids.push_back(element.get<std::string>());
  }
  return ids;
}

// The bounds are tested before substr, so substr never throws on a span past the end. The boundary
// tests reject spans that split a UTF-8 sequence. For example, in "héllo" the é takes bytes 1 to
// 3, so a start of 2 counts as stale even if the bytes matched.
bool holds_original(std::string_view text, const StableLocation& at, std::string_view original) {
  return at.startUtf8 <= at.endUtf8 && at.endUtf8 <= text.size() && utf8::is_char_boundary(text, at.startUtf8) &&
         utf8::is_char_boundary(text, at.endUtf8) && text.substr(at.startUtf8, at.endUtf8 - at.startUtf8) == original;
}

// Step 6 for one accepted issue: confirmed when it must be, its unit still there, its hashes
// and span still those of the snapshot, and a suggestion that can be written into XML.
Status check_accepted(const Issue& issue, const ApplyRequest& request, const ShadowDoc& snapshot,
                      const std::unordered_map<std::string_view, const Unit*>& units) {
  // Confirmation is checked before staleness, so an unconfirmed issue is refused as such even when
  // its location is also out of date.
  if (issue.requiresConfirmation && !request.confirmedIds.contains(issue.id)) {
    return refused_error("issue_confirmation_required",
                         "问题 " + issue.id + " 被 AI 标记为需要确认，用户未单独确认，拒绝修改。");
  }
  const StableLocation& at = issue.location;
  // A unit id missing from the snapshot is an input error; hash or text mismatches on a unit that
  // still exists are refused as stale.
  const auto unit = units.find(at.unitId);
  if (unit == units.end()) return input_error("stale_issue", "问题引用的语义单元已不存在");
  if (at.sourceSha256 != snapshot.source.sha256 || at.unitTextSha256 != unit->second->textSha256 ||
      !holds_original(unit->second->text, at, issue.original)) {
    return refused_error("stale_issue", "问题 " + issue.id + " 的源文件或定位已变化，请重新检查。");
  }
  // No Office application opens a part holding such a character, escaped or not.
  if (auto bad = first_non_xml_char(issue.suggestion)) {
    return refused_error("unsafe_suggestion", "问题 " + issue.id + " 的建议含有 XML 不允许的字符 " +
                                                  code_point_name(*bad) + "，写进 Office 副本将无法打开，拒绝修改。");
  }
  return ok_status();
}

// Relies on compare_issue_span ordering: within one unit, `a` has the later start. With `a` at
// [10,15), a `b` of [3,8) passes, while [3,12) ends after 10 and is refused. A `b` ending exactly
// at 10 only touches `a` and passes.
Status check_overlaps(const std::vector<Issue>& edits) {
  for (std::size_t i = 1; i < edits.size(); ++i) {
    const Issue& a = edits[i - 1];
    const Issue& b = edits[i];
    if (a.location.unitId == b.location.unitId && b.location.endUtf8 > a.location.startUtf8) {
      return refused_error("overlapping_issues",
                           "问题 " + a.id + " 与 " + b.id + " 位置重叠，不能在同一批次自动修改。");
    }
  }
  return ok_status();
}

// Only docx, xlsx and pptx-outline snapshots reach editing; pdf gets its own refusal code and any
// other format an input error.
Status check_format(const std::string& format) {
  if (format == "docx" || format == "xlsx" || format == "pptx-outline") return ok_status();
  if (format == "pdf") {
    return refused_error("pdf_edit_unsupported",
                         "PDF 第一阶段只支持检查、定位和导出报告；不会伪装成已安全修改原 PDF。");
  }
  return input_error("review_apply_format_unsupported", "审校修改暂不支持格式 " + format);
}

}  // namespace

// Unit ids compare as text, so "paragraph:10" sorts before "paragraph:2"; only grouping by unit
// matters for the edits.
bool compare_issue_span(const Issue& a, const Issue& b) {
  if (a.location.unitId != b.location.unitId) return a.location.unitId < b.location.unitId;
  return a.location.startUtf8 > b.location.startUtf8;
}

// Each parameter is read in turn and the first failure is returned, so later parameters are not
// examined after an error.
Result<ApplyRequest> read_apply_params(const json& params) {
  ApplyRequest request;
  const json* issues = find_param(params, "issues");
  if (issues == nullptr) return input_error("missing_param", "缺少参数 issues");
  Read<std::vector<Issue>> read = read_issues(*issues);
  if (const auto* text = std::get_if<std::string>(&read)) return json_error(*text);
  request.issues = std::move(std::get<std::vector<Issue>>(read));

  const json* accepted = find_param(params, "acceptedIds");
  // acceptedIds is required as an array, while confirmedIds is optional and ignored when it is not
  // an array.
  if (accepted == nullptr || !accepted->is_array()) return input_error("missing_param", "缺少数组参数 acceptedIds");
  auto accepted_ids = read_id_array(*accepted, "acceptedIds");
  if (!accepted_ids) return std::move(accepted_ids).error();
  // Keeps the first occurrence of each accepted id, in input order.
  std::unordered_set<std::string> seen;
  for (std::string& id : *accepted_ids) {
    if (seen.insert(id).second) request.acceptedIds.push_back(std::move(id));
  }

  if (const json* confirmed = find_param(params, "confirmedIds"); confirmed != nullptr && confirmed->is_array()) {
    auto confirmed_ids = read_id_array(*confirmed, "confirmedIds");
    if (!confirmed_ids) return std::move(confirmed_ids).error();
    request.confirmedIds.insert(confirmed_ids->begin(), confirmed_ids->end());
  }

  auto input = require_str(params, "input");
  if (!input) return std::move(input).error();
  request.input = std::move(*input);
  auto output = require_str(params, "output");
  if (!output) return std::move(output).error();
  request.output = std::move(*output);
  return request;
}

// The snapshot is taken before the output path is checked, so an unreadable source is reported
// ahead of a bad output.
Result<ApplyResult> review_apply(const ApplyRequest& request, const ApplyHooks& hooks) {
  if (request.acceptedIds.empty()) return input_error("no_accepted_issues", "没有选择要采用的问题");
  auto snapshot = inspect_document(request.input);
  if (!snapshot) return std::move(snapshot).error();
  auto output = check_output_path(request.input, request.output);
  if (!output) return std::move(output).error();

  // One id names one issue: otherwise an accepted id would apply every issue that carries it.
  std::unordered_set<std::string_view> known;
  for (const Issue& issue : request.issues) {
    if (!known.insert(issue.id).second) {
      return input_error("duplicate_issue_id", "问题列表包含重复的问题 ID：" + issue.id);
    }
  }
  for (const std::string& id : request.acceptedIds) {
    if (!known.contains(id)) return input_error("unknown_issue", "采用列表包含未知问题：" + id);
  }

  // The map holds views into `snapshot`, which must outlive every check below.
  std::unordered_map<std::string_view, const Unit*> units;
  for (const Unit& unit : snapshot->units) units.emplace(unit.id, &unit);
  // Views into request.acceptedIds, which stays alive for the whole call.
  const std::unordered_set<std::string_view> accepted(request.acceptedIds.begin(), request.acceptedIds.end());
  ApplyResult result;
  std::vector<Issue> edits;
  for (const Issue& issue : request.issues) {
    if (!accepted.contains(issue.id)) {
      result.skipped.push_back(issue.id);
      continue;
    }
    TOVALEN_TRY(check_accepted(issue, request, *snapshot, units));
    edits.push_back(issue);
  }
  // After sorting, later spans come first within a unit, so each edit leaves the byte offsets of
  // the edits still to come in its unit unchanged.
  std::stable_sort(edits.begin(), edits.end(), compare_issue_span);  // ties keep the input order
  TOVALEN_TRY(check_overlaps(edits));
  // Runs after every check has passed and before the source is read again, so a change made here
  // must be caught by the hash comparison below.
  if (hooks.after_checks) hooks.after_checks();

  // The copy is made from these bytes, and only if they are the ones the snapshot (and with it
  // every accepted issue) was checked against.
  auto source = resolve_input_path(request.input);
  if (!source) return std::move(source).error();
  std::string bytes;
  TOVALEN_TRY(read_input_file(*source, bytes));
  const std::string source_sha256 = sha256_hex(bytes);
  // The format is checked only after the source has been read and hashed, so a pdf source is read
  // before it is refused.
  TOVALEN_TRY(check_format(snapshot->format));
  // Comparing with the snapshot's hash ties the bytes being edited to the ones every issue was
  // checked against; any change since inspection refuses the run before anything is written.
  if (source_sha256 != snapshot->source.sha256) {
    return refused_error("source_changed_during_apply", "生成副本期间原文件已变化，已拒绝发布结果");
  }

  auto package = read_package_bytes(bytes);
  if (!package) return std::move(package).error();
  // Edits are made in the sorted order of `edits`, which is also the order recorded in
  // result.applied.
  TOVALEN_TRY(apply_issue_edits(*package, *snapshot, edits));

  // Runs with the edited package still only in memory; publish_office_copy is the first step that
  // writes.
  if (hooks.before_publish) hooks.before_publish();
  auto published = publish_office_copy(*package, *source, source_sha256, *output);
  if (!published) return std::move(published).error();

  result.input = FileRef{platform::display_path(*source), source_sha256};
  result.output = FileRef{platform::display_path(*output), published->sha256};
  result.format = snapshot->format;
  result.createdAt = unix_stamp();
  // The edits are moved from, which is safe because `edits` is not used again.
  for (Issue& edit : edits) {
    result.applied.push_back({std::move(edit.id), std::move(edit.location), std::move(edit.original),
                              std::move(edit.suggestion), std::move(edit.reason)});
  }
  return result;
}

// The JSON object keeps its keys sorted, so the field order written here does not set the output
// order.
json write_apply_result(const ApplyResult& result) {
  json applied = json::array();
  for (const AppliedIssue& issue : result.applied) {
    applied.push_back({{"issueId", issue.issueId},
                       {"location", write_stable_location(issue.location)},
                       {"original", issue.original},
                       {"replacement", issue.replacement},
                       {"reason", issue.reason}});
  }
  json out = {{"applied", std::move(applied)},
              {"createdAt", result.createdAt},
              {"format", result.format},
              {"skipped", result.skipped}};
  write_file_ref(out, "input", result.input);
  write_file_ref(out, "output", result.output);
  return out;
}

// Runs with default hooks, so neither test moment fires during a dispatched action.
Result<json> review_apply_action(const json& params) {
  auto request = read_apply_params(params);
  if (!request) return std::move(request).error();
  auto result = review_apply(*request);
  if (!result) return std::move(result).error();
  return write_apply_result(*result);
}

}  // namespace tovalen

/*
 * Checks the issues of one answer against one batch of units. An issue is accepted only if it
 * names a known unit, has usable fields, and has an exact span for its original: the given span or
 * else the single occurrence. In xlsx batches the span must also lie on its cell's line. Each
 * accepted issue gets an id hashed from source, unit, span and suggestion, and a repeated id is
 * refused. The first failure returns at once and drops the records built so far.
 */
#include "review/issue_validation.h"

#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "lib/sha256.h"
#include "lib/utf8.h"

namespace tovalen {
namespace {

// Prefix that names an issue by its index in the answer, such as issues[3], for refusal messages.
std::string at(std::size_t i) { return "issues[" + std::to_string(i) + "]"; }

CoreError location_invalid(std::string message) { return input_error("ai_location_invalid", std::move(message)); }
CoreError schema_error(std::string message) { return input_error("ai_response_schema_error", std::move(message)); }

// issueType and reason need a character other than white space because they are stored trimmed;
// original only needs to be non-empty, so a lone space counts. Infinity fails the upper bound.
bool fields_usable(const AiIssue& issue) {
  // Written so that NaN fails both comparisons.
  const bool confidence_in_range = issue.confidence >= 0.0 && issue.confidence <= 1.0;
  return utf8::has_non_white_space(issue.issueType) && utf8::has_non_white_space(issue.reason) &&
         !issue.original.empty() && confidence_in_range;
}

// The given span when it cuts exactly `original` out of the text on character boundaries;
// otherwise the single occurrence of `original`.
Result<std::pair<std::size_t, std::size_t>> locate(const AiIssue& issue, std::string_view text, std::size_t i) {
  const std::uint64_t start = issue.startUtf8;
  const std::uint64_t end = issue.endUtf8;
  // end <= text.size() is tested before the boundary checks and substr, so both offsets are in
  // range when used. An exact span is kept even when original also occurs elsewhere; in "ab中cd
  // ab", span 3..5 falls inside 中 and goes to the search below.
  if (start <= end && end <= text.size() && utf8::is_char_boundary(text, start) && utf8::is_char_boundary(text, end) &&
      text.substr(start, end - start) == issue.original) {
    return std::pair<std::size_t, std::size_t>(start, end);
  }
  const std::size_t first = text.find(issue.original);
  if (first == std::string_view::npos) {
    return location_invalid(at(i) + " 的 original 在 unit 原文中不存在，已拒绝执行");
  }
  // A last occurrence that differs from the first means two or more, overlapping ones included:
  // "aa" in "aaa" is found first at 0 and last at 1.
  if (text.rfind(issue.original) != first) {
    return location_invalid(at(i) + " 的 original 在 unit 原文中出现多次，无法唯一定位，已拒绝执行");
  }
  return std::pair<std::size_t, std::size_t>(first, first + issue.original.size());
}

// The line of `text` that holds `start`, without its line feeds.
std::string_view line_at(std::string_view text, std::size_t start) {
  // start == 0 is handled apart so start - 1 cannot wrap, and a line feed at start itself ends the
  // returned line. In "A1=Title\nB1=Total", start 12 gives "B1=Total".
  const std::size_t before = start == 0 ? std::string_view::npos : text.rfind('\n', start - 1);
  const std::size_t begin = before == std::string_view::npos ? 0 : before + 1;
  const std::size_t after = text.find('\n', start);
  return text.substr(begin, (after == std::string_view::npos ? text.size() : after) - begin);
}

std::optional<CoreError> check_xlsx_cell(const AiIssue& issue, std::string_view text, std::size_t start, std::size_t i) {
  if (!issue.cell) return location_invalid(at(i) + " 是 Excel 问题但没有 cell");
  const std::string& cell = *issue.cell;
  if (!is_a1_cell(cell)) return location_invalid("Excel 单元格地址无效：" + cell);
  const std::string_view line = line_at(text, start);
  const std::string prefix = cell + "=";
  // The prefix includes the '=', so cell B1 does not match a line beginning B12=. original must
  // lie wholly on the line, so one that runs across a line feed is refused.
  if (line.substr(0, prefix.size()) != prefix || line.find(issue.original) == std::string_view::npos) {
    return location_invalid("Excel 定位 " + cell + " 与原文所在行不一致");
  }
  return std::nullopt;
}

}  // namespace

bool is_a1_cell(std::string_view cell) {
  std::size_t letters = 0;
  while (letters < cell.size() && cell[letters] >= 'A' && cell[letters] <= 'Z') ++letters;
  // Everything after the capital letters must be digits, so lowercase letters, '$', blanks or a
  // trailing line feed fail. No upper bound is put on the column or the row.
  const std::string_view row = cell.substr(letters);
  return letters > 0 && !row.empty() && row[0] != '0' && row.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string issue_id(std::string_view source_sha256, std::string_view unit_id, std::string_view unit_text_sha256,
                     std::uint64_t start, std::uint64_t end, std::string_view suggestion) {
  std::string input;
  // The NUL separators keep fields apart: without them, start 1 with end 23 and start 12 with end
  // 3 would both join as 123. Type, reason and original are not hashed.
  input.append(source_sha256).push_back('\0');
  input.append(unit_id).push_back('\0');
  input.append(unit_text_sha256).push_back('\0');
  input.append(std::to_string(start)).push_back('\0');
  input.append(std::to_string(end)).push_back('\0');
  input.append(suggestion);
  return "issue:" + sha256_hex(input);
}

Result<std::vector<Issue>> validate_ai_issues(const std::vector<AiIssue>& issues, const ShadowDoc& batch) {
  std::unordered_map<std::string_view, const Unit*> units;
  for (const Unit& unit : batch.units) units.emplace(unit.id, &unit);  // the first unit of an id wins
  const bool xlsx = batch.format == "xlsx";
  std::unordered_set<std::string> accepted_ids;
  std::vector<Issue> out;
  out.reserve(issues.size());

  for (std::size_t i = 0; i < issues.size(); ++i) {
    const AiIssue& ai = issues[i];
    const auto found = units.find(ai.unitId);
    if (found == units.end()) return location_invalid(at(i) + " 引用了不存在的 unitId：" + ai.unitId);
    const Unit& unit = *found->second;

    // Runs after the unit lookup, so an unknown unit is reported even when the fields are blank.
    if (!fields_usable(ai)) return schema_error(at(i) + " 字段为空或 confidence 越界");

    auto span = locate(ai, unit.text, i);
    if (!span) return std::move(span).error();
    const auto [start, end] = *span;

    if (xlsx) {
      if (auto refused = check_xlsx_cell(ai, unit.text, start, i)) return std::move(*refused);
    } else if (ai.cell) {
      return location_invalid(at(i) + " 非 Excel 问题不应包含 cell");
    }

    // The id uses the located span, so a relocated issue gets the id of its final span.
    std::string id = issue_id(batch.source.sha256, ai.unitId, unit.textSha256, start, end, ai.suggestion);
    if (!accepted_ids.insert(id).second) return schema_error(at(i) + " 与其他问题重复");

    Issue issue;
    issue.id = std::move(id);
    issue.issueType = std::string(utf8::trim(ai.issueType));
    issue.severity = ai.severity;
    issue.location = StableLocation{batch.source.sha256, ai.unitId, unit.textSha256, start, end,
                                    xlsx ? ai.cell : std::nullopt};
    issue.original = ai.original;
    issue.suggestion = ai.suggestion;
    issue.reason = std::string(utf8::trim(ai.reason));
    issue.confidence = ai.confidence;
    // Below the threshold, confirmation is forced; at or above it, the service's flag stands. So
    // 0.84 gives true, and 0.85 with false stays false.
    issue.requiresConfirmation = ai.requiresConfirmation || ai.confidence < kConfirmationThreshold;
    out.push_back(std::move(issue));
  }
  return out;
}

}  // namespace tovalen

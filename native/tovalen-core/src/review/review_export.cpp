/*
 * Turns a finished review into a report file: JSON that wraps the review with decision records, or
 * a single HTML table. review_export reads and checks the parameters, checks the output path
 * against the review's source, renders the bytes, and hands them to publish_report. publish_report
 * writes them under a temporary name and renames them onto the target only if that name is still
 * free. The result gives the path shown to the user, the SHA-256 of the bytes written, and the
 * issue and record counts.
 */
#include "review/review_export.h"

#include "action/params.h"
#include "lib/output_path.h"
#include "lib/sha256.h"
#include "lib/text_routines.h"
#include "platform/files.h"
#include "platform/pending_file.h"
#include "platform/windows_path.h"

namespace tovalen {
namespace {

// The page is kPageHead, path, kAfterPath, requirement, kTableHead, rows, kPageTail in that order;
// each constant closes the element the value before it sits in.
constexpr std::string_view kPageHead =
    "<!doctype html><meta charset=\"utf-8\"><title>Tovalen 审校报告</title>"
    "<style>body{font:14px system-ui;margin:32px;color:#222}table{border-collapse:collapse;width:100%}"
    "th,td{border:1px solid #ccc;padding:8px;text-align:left;vertical-align:top}th{background:#f3f4f6}</style>"
    "<h1>Tovalen 审校报告</h1><p>文件：";
constexpr std::string_view kAfterPath = "</p><p>检查要求：";
constexpr std::string_view kTableHead =
    "</p><table><thead><tr><th>类型</th><th>严重程度</th><th>位置</th><th>原文</th><th>建议</th><th>原因</th></tr>"
    "</thead><tbody>";
constexpr std::string_view kPageTail = "</tbody></table>";

// Written under a temporary name beside the report and renamed onto its name only if that name
// is still free and is not the reviewed document, in the folder the file was written in.
Status publish_report(const std::string& target, std::string_view bytes, const std::string& document) {
  platform::PendingFile file;
  // If the reviewed document can be identified, it is marked protected, so publishing onto it
  // fails with a protected-file error instead of replacing it.
  if (auto document_file = platform::identity(document)) file.protect(*document_file);
  // Each step runs only if the previous one succeeded, so failure holds the first error.
  std::optional<platform::IoError> failure = file.create_beside(target);
  if (!failure) failure = file.write(bytes);
  if (!failure) failure = file.publish(platform::Replace::No);
  if (!failure) return ok_status();
  // Checked before name-taken, so a target that is the input reports output_would_overwrite_input.
  if (platform::is_protected_file(*failure)) return refused_error("output_would_overwrite_input", "输出路径不能是原文件");
  // Something took the name since the check, a link that leads nowhere included.
  if (platform::is_name_taken(*failure)) {
    return refused_error("output_exists", "输出文件已存在：" + platform::display_path(target));
  }
  return internal_error("export_failed", "导出报告失败：" + failure->message());
}

void append_cell(std::string& out, std::string_view value) {
  out += "<td>";
  // Every value is HTML-escaped, so text from the AI or the document cannot add markup to the
  // page.
  out += escape_html(value);
  out += "</td>";
}

}  // namespace

json review_report(const ReviewResult& review, json records, const std::string& exported_at) {
  return {{"exportedAt", exported_at},
          {"records", std::move(records)},
          {"review", write_review_result(review)},
          {"schema", "tovalen.review-report"},
          {"schemaVersion", 1}};
}

std::string review_report_html(const ReviewResult& review) {
  std::string page(kPageHead);
  page += escape_html(review.source.path);
  page += kAfterPath;
  page += escape_html(review.requirement);
  page += kTableHead;
  for (const Issue& issue : review.issues) {
    // Cells follow the header order: type, severity, location as the unit id, original,
    // suggestion, reason.
    page += "<tr>";
    append_cell(page, issue.issueType);
    append_cell(page, severity_name(issue.severity));
    append_cell(page, issue.location.unitId);
    append_cell(page, issue.original);
    append_cell(page, issue.suggestion);
    append_cell(page, issue.reason);
    page += "</tr>";
  }
  page += kPageTail;
  return page;
}

Result<ExportResult> review_export(const json& params) {
  auto output = require_str(params, "output");
  if (!output) return std::move(output).error();
  const json* format_param = find_param(params, "format");
  // A format that is absent or not a string, for example the number 5, falls back to "json".
  const std::string format =
      format_param != nullptr && format_param->is_string() ? format_param->get<std::string>() : "json";

  const json* review_param = find_param(params, "review");
  if (review_param == nullptr) return input_error("missing_param", "缺少参数 review");
  Read<ReviewResult> read = read_review_result(*review_param);
  // A review that does not read as a ReviewResult is reported as a JSON error with the reader's
  // text.
  if (const auto* text = std::get_if<std::string>(&read)) return json_error(*text);
  const ReviewResult& review = std::get<ReviewResult>(read);

  const json* records_param = find_param(params, "records");
  // Records that are missing or not an array become an empty array rather than an error.
  json records = records_param != nullptr && records_param->is_array() ? *records_param : json::array();

  // The output path is checked before anything is rendered, so a refused path costs no work.
  auto target = check_output_path(review.source.path, *output);
  if (!target) return std::move(target).error();

  // Counted before records is moved into the report.
  const std::size_t record_count = records.size();
  const json report = review_report(review, std::move(records), unix_stamp());
  std::string bytes;
  if (format == "json") {
    // Serialisation fails when a string is not valid UTF-8, and that is reported as a JSON error.
    std::optional<std::string> text = to_pretty_json(report);
    if (!text) return json_error("字符串不是合法 UTF-8");
    bytes = std::move(*text);
  } else if (format == "html") {
    bytes = review_report_html(review);
  } else {
    return input_error("report_format_unsupported", "不支持的报告格式：" + format);
  }

  TOVALEN_TRY(publish_report(*target, bytes, review.source.path));
  // The hash is of exactly the bytes published, and issueCount counts the review's issues
  // whichever format was written.
  return ExportResult{FileRef{platform::display_path(*target), sha256_hex(bytes)}, review.issues.size(), record_count};
}

json write_export_result(const ExportResult& result) {
  json out = {{"issueCount", result.issueCount}, {"recordCount", result.recordCount}};
  write_file_ref(out, "output", result.output);
  return out;
}

Result<json> review_export_action(const json& params) {
  auto result = review_export(params);
  if (!result) return std::move(result).error();
  return write_export_result(*result);
}

}  // namespace tovalen

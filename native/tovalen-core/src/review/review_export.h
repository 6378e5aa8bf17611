// The action review.export: a finished review written into a new report file, either JSON
// (the review with the user's decision records) or a one-page HTML table of its issues. It
// never overwrites a file and never touches the reviewed document.
#pragma once

#include <cstdint>
#include <string>

#include "lib/json_text.h"
#include "lib/result.h"
#include "review/review_records.h"

namespace tovalen {

// The JSON report: {exportedAt, records, review, schema "tovalen.review-report", schemaVersion 1}.
json review_report(const ReviewResult& review, json records, const std::string& exported_at);

// The HTML page of a review: title, source path, requirement and one table row per issue,
// every value HTML-escaped. No line breaks anywhere.
std::string review_report_html(const ReviewResult& review);

struct ExportResult {
  FileRef output;  // the absolute output path and the hash of the bytes written
  std::uint64_t issueCount = 0;
  std::uint64_t recordCount = 0;
};

// Reads output, format ("json" unless a string), review and records (an empty array unless an
// array); refuses what check_output_path refuses for the review's source, an unknown format
// (report_format_unsupported), a name taken by then (output_exists, a dangling link included)
// or leading to the reviewed document (output_would_overwrite_input), and any other failure to
// write the report create-new (export_failed).
Result<ExportResult> review_export(const json& params);

// Sorted keys: issueCount, output {path, sha256}, recordCount.
json write_export_result(const ExportResult& result);

// The action as dispatch runs it.
Result<json> review_export_action(const json& params);

}  // namespace tovalen

// The records of the AI review: the service settings, the service's answer, the validated
// issues with their stable locations, and the review result.
//
// Readers take a JSON value in object or array form and answer the record or the JSON
// reader's error text (callers wrap it: json_error for parameters, an unusable answer for the
// service's payload). Writers build JSON values, so keys come out in ascending byte order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "inspect/shadow_doc.h"
#include "lib/json_text.h"

namespace tovalen {

// A record read from JSON, or the reader's error text.
template <class T>
using Read = std::variant<T, std::string>;

enum class Severity : std::uint8_t { Info = 0, Low = 1, Medium = 2, High = 3, Critical = 4 };
std::string_view severity_name(Severity severity);

// The `service` parameter of review.check. Never written anywhere: the key stays out of every
// result, report and message.
struct ServiceConfig {
  std::string provider;
  std::string model;
  std::string endpoint;
  // A view of the key where the caller keeps it (the parameters the record was read from,
  // which must outlive the record), so that the review makes no copy of it.
  std::string_view apiKey;
  std::uint64_t timeoutSecs = 0;  // 0: the exchange's default time-out
  std::string structuredMode = "json_schema";
  std::optional<double> temperature;
};
std::string_view default_structured_mode();  // "json_schema"

// One finding as the service reports it, before validation.
struct AiIssue {
  std::string issueType;
  Severity severity = Severity::Info;
  std::string unitId;
  std::uint64_t startUtf8 = 0;
  std::uint64_t endUtf8 = 0;
  std::string original;
  std::string suggestion;
  std::string reason;
  double confidence = 0;
  bool requiresConfirmation = false;
  std::optional<std::string> cell;
};

struct AiPayload {
  std::vector<AiIssue> issues;
};

// Where an issue lies, bound to the hashes of the source file and of the unit text.
struct StableLocation {
  std::string sourceSha256;
  std::string unitId;
  std::string unitTextSha256;
  std::uint64_t startUtf8 = 0;
  std::uint64_t endUtf8 = 0;
  std::optional<std::string> cell;  // A1 reference, Excel units only
};

struct Issue {
  std::string id;  // "issue:" and 64 hex digits
  std::string issueType;
  Severity severity = Severity::Info;
  StableLocation location;
  std::string original;
  std::string suggestion;
  std::string reason;
  double confidence = 0;
  bool requiresConfirmation = false;
};

struct ReviewResult {
  std::string schema;
  std::uint32_t schemaVersion = 0;
  SourceInfo source;
  std::string format;
  std::string requirement;
  std::string provider;
  std::string model;
  std::string checkedAt;
  std::uint64_t batchCount = 0;
  std::uint64_t durationMs = 0;
  std::vector<Issue> issues;
};

// A file an action read or wrote.
struct FileRef {
  std::string path;
  std::string sha256;
};

// Keys that name no field are ignored, except in the service's answer (AiPayload, AiIssue),
// where they refuse the whole answer.
Read<ServiceConfig> read_service_config(const json& value);  // apiKey views the text in `value`
Read<AiPayload> read_ai_payload(const json& value);
Read<AiIssue> read_ai_issue(const json& value);
Read<Issue> read_issue(const json& value);
Read<std::vector<Issue>> read_issues(const json& value);  // a JSON array of issues
Read<StableLocation> read_stable_location(const json& value);
Read<ReviewResult> read_review_result(const json& value);
Read<SourceInfo> read_source_info(const json& value);
Read<Severity> read_severity(const json& value);

// `cell` only when present, never null.
json write_stable_location(const StableLocation& location);
// All nine keys; confidence as a floating-point number.
json write_issue(const Issue& issue);
json write_review_result(const ReviewResult& result);
json write_source_info(const SourceInfo& source);
// Adds {"path", "sha256"} under `key` of `object`.
void write_file_ref(json& object, std::string_view key, const FileRef& ref);

}  // namespace tovalen

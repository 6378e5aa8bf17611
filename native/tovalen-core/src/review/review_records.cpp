/*
 * Reads the review records out of JSON and writes them back as JSON. Each reader fills a
 * default-constructed record through a table of Field entries, one lambda per key, and passes the
 * table to record::read_record together with the record's name and a flag that says whether
 * unknown keys refuse it. finish then turns the reader's error text, or the filled record, into a
 * Read. Nested records and lists go through nested, which moves a sub-reader's value into the
 * parent's field or passes its error text up. Writers build json objects from the fields, with
 * severity written as its lowercase name.
 */
#include "review/review_records.h"

#include <array>

#include "review/record_reader.h"

namespace tovalen {
namespace {

using record::Absence;
using record::Field;
using record::ReadError;
using record::RecordSpec;

// Position i holds the name of Severity value i, so the order must stay in step with the enum's 0
// to 4.
constexpr std::array<std::string_view, 5> kSeverityNames = {"info", "low", "medium", "high", "critical"};

// Returns the error text when there is one; otherwise it returns the filled record. A partly
// filled record is dropped on error.
template <class T>
Read<T> finish(ReadError error, T value) {
  if (error) return std::move(*error);
  return value;
}

// Reads a nested record with its own reader into `out`.
template <class T>
ReadError nested(Read<T> read, T& out) {
  // A sub-reader's error becomes this field's error, and out is left as it was.
  if (auto* text = std::get_if<std::string>(&read)) return std::move(*text);
  out = std::move(std::get<T>(read));
  return std::nullopt;
}

// Lets a Field lambda read severity with the same ReadError-returning shape as the record::
// helpers.
ReadError read_severity_into(const json& value, Severity& out) { return nested(read_severity(value), out); }

// Builds the list used in unknown-variant messages: "one of `info`, `low`, `medium`, `high`,
// `critical`".
std::string severity_expectation() {
  std::string out = "one of ";
  for (std::size_t i = 0; i < kSeverityNames.size(); ++i) {
    if (i > 0) out += ", ";
    out += "`" + std::string(kSeverityNames[i]) + "`";
  }
  return out;
}

// An exact, case-sensitive match, so "High" finds nothing. The table index becomes the enum value;
// for example, "medium" at index 2 gives Severity::Medium.
std::optional<Severity> severity_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kSeverityNames.size(); ++i) {
    if (kSeverityNames[i] == name) return static_cast<Severity>(i);
  }
  return std::nullopt;
}

}  // namespace

std::string_view severity_name(Severity severity) {
  const auto index = static_cast<std::size_t>(severity);
  // An out-of-range value, such as a Severity cast from 7, falls back to "info" instead of
  // indexing past the table.
  return index < kSeverityNames.size() ? kSeverityNames[index] : "info";
}

std::string_view default_structured_mode() { return "json_schema"; }

// Accepts a plain name such as "high" or the one-key object {"high": null}; anything else is
// refused with a message in the JSON reader's style.
Read<Severity> read_severity(const json& value) {
  std::string name;
  if (value.is_string()) {
    name = value.get<std::string>();
  } else if (value.is_object()) {
    // The one-key form {"high": null} of an enumeration value.
    if (value.size() != 1) return record::invalid_value(value, "an object with a single key");
    name = value.begin().key();
    // The name is checked before its value, so {"bad": 1} is reported as an unknown variant rather
    // than as a wrong type.
    if (!severity_from_name(name)) return "unknown variant `" + name + "`, expected " + severity_expectation();
    if (!value.begin().value().is_null()) return record::invalid_type(value.begin().value(), "null");
  } else {
    return record::invalid_type(value, "a string or an object");
  }
  // For the string form this is the only check; for the object form the name has already passed,
  // so this lookup cannot fail.
  const std::optional<Severity> severity = severity_from_name(name);
  if (!severity) return "unknown variant `" + name + "`, expected " + severity_expectation();
  return *severity;
}

Read<ServiceConfig> read_service_config(const json& value) {
  ServiceConfig c;
  // Defaulted fields keep their starting values when absent: structuredMode "json_schema",
  // timeoutSecs 0, and no temperature.
  c.structuredMode = std::string(default_structured_mode());
  // Entry order is also the order of values in the array form: four required values, then up to
  // three defaulted ones.
  const Field fields[] = {
      {"provider", Absence::Required, [&](const json& v) { return record::read_string(v, c.provider); }},
      {"model", Absence::Required, [&](const json& v) { return record::read_string(v, c.model); }},
      {"endpoint", Absence::Required, [&](const json& v) { return record::read_string(v, c.endpoint); }},
      {"apiKey", Absence::Required,
       [&](const json& v) -> ReadError {
         // apiKey is read by hand instead of through read_string, because it stores a string_view
         // into value's own text. The json passed in must outlive the returned record.
         if (!v.is_string()) return record::invalid_type(v, "a string");
         c.apiKey = v.get_ref<const std::string&>();
         return std::nullopt;
       }},
      {"timeoutSecs", Absence::Defaulted, [&](const json& v) { return record::read_u64(v, c.timeoutSecs); }},
      {"structuredMode", Absence::Defaulted, [&](const json& v) { return record::read_string(v, c.structuredMode); }},
      {"temperature", Absence::Defaulted, [&](const json& v) { return record::read_optional_f64(v, c.temperature); }},
  };
  // false: keys that name no field, such as "extra", are ignored.
  ReadError error = record::read_record(value, RecordSpec{"ServiceConfig", false}, fields);
  return finish(std::move(error), std::move(c));
}

Read<AiIssue> read_ai_issue(const json& value) {
  AiIssue i;
  const Field fields[] = {
      {"issueType", Absence::Required, [&](const json& v) { return record::read_string(v, i.issueType); }},
      {"severity", Absence::Required, [&](const json& v) { return read_severity_into(v, i.severity); }},
      {"unitId", Absence::Required, [&](const json& v) { return record::read_string(v, i.unitId); }},
      {"startUtf8", Absence::Required, [&](const json& v) { return record::read_u64(v, i.startUtf8); }},
      {"endUtf8", Absence::Required, [&](const json& v) { return record::read_u64(v, i.endUtf8); }},
      {"original", Absence::Required, [&](const json& v) { return record::read_string(v, i.original); }},
      {"suggestion", Absence::Required, [&](const json& v) { return record::read_string(v, i.suggestion); }},
      {"reason", Absence::Required, [&](const json& v) { return record::read_string(v, i.reason); }},
      {"confidence", Absence::Required, [&](const json& v) { return record::read_f64(v, i.confidence); }},
      {"requiresConfirmation", Absence::Required,
       [&](const json& v) { return record::read_bool(v, i.requiresConfirmation); }},
      {"cell", Absence::Defaulted, [&](const json& v) { return record::read_optional_string(v, i.cell); }},
  };
  // true: any key beyond these eleven refuses the service's answer.
  ReadError error = record::read_record(value, RecordSpec{"AiIssue", true}, fields);
  return finish(std::move(error), std::move(i));
}

Read<AiPayload> read_ai_payload(const json& value) {
  AiPayload p;
  const Field fields[] = {
      {"issues", Absence::Required,
       [&](const json& v) {
         // Each element is read as an AiIssue; one bad element's error refuses the whole payload.
         return record::read_list(v, p.issues, [](const json& e, AiIssue& out) { return nested(read_ai_issue(e), out); });
       }},
  };
  ReadError error = record::read_record(value, RecordSpec{"AiPayload", true}, fields);
  return finish(std::move(error), std::move(p));
}

Read<StableLocation> read_stable_location(const json& value) {
  StableLocation l;
  // cell is ObjectOptional: an object may leave it out, but the array form still needs a sixth
  // value, which may be null.
  const Field fields[] = {
      {"sourceSha256", Absence::Required, [&](const json& v) { return record::read_string(v, l.sourceSha256); }},
      {"unitId", Absence::Required, [&](const json& v) { return record::read_string(v, l.unitId); }},
      {"unitTextSha256", Absence::Required, [&](const json& v) { return record::read_string(v, l.unitTextSha256); }},
      {"startUtf8", Absence::Required, [&](const json& v) { return record::read_u64(v, l.startUtf8); }},
      {"endUtf8", Absence::Required, [&](const json& v) { return record::read_u64(v, l.endUtf8); }},
      {"cell", Absence::ObjectOptional, [&](const json& v) { return record::read_optional_string(v, l.cell); }},
  };
  ReadError error = record::read_record(value, RecordSpec{"StableLocation", false}, fields);
  return finish(std::move(error), std::move(l));
}

Read<Issue> read_issue(const json& value) {
  Issue i;
  // Unlike AiIssue, this record is not strict and has no cell of its own; an Excel cell belongs to
  // location. confidence accepts a whole number and stores it as a double.
  const Field fields[] = {
      {"id", Absence::Required, [&](const json& v) { return record::read_string(v, i.id); }},
      {"issueType", Absence::Required, [&](const json& v) { return record::read_string(v, i.issueType); }},
      {"severity", Absence::Required, [&](const json& v) { return read_severity_into(v, i.severity); }},
      {"location", Absence::Required, [&](const json& v) { return nested(read_stable_location(v), i.location); }},
      {"original", Absence::Required, [&](const json& v) { return record::read_string(v, i.original); }},
      {"suggestion", Absence::Required, [&](const json& v) { return record::read_string(v, i.suggestion); }},
      {"reason", Absence::Required, [&](const json& v) { return record::read_string(v, i.reason); }},
      {"confidence", Absence::Required, [&](const json& v) { return record::read_f64(v, i.confidence); }},
      {"requiresConfirmation", Absence::Required,
       [&](const json& v) { return record::read_bool(v, i.requiresConfirmation); }},
  };
  ReadError error = record::read_record(value, RecordSpec{"Issue", false}, fields);
  return finish(std::move(error), std::move(i));
}

// Reads a JSON array of issues; a non-array or any bad element yields the error text instead.
Read<std::vector<Issue>> read_issues(const json& value) {
  std::vector<Issue> issues;
  ReadError error =
      record::read_list(value, issues, [](const json& e, Issue& out) { return nested(read_issue(e), out); });
  return finish(std::move(error), std::move(issues));
}

Read<SourceInfo> read_source_info(const json& value) {
  SourceInfo s;
  const Field fields[] = {
      {"path", Absence::Required, [&](const json& v) { return record::read_string(v, s.path); }},
      {"extension", Absence::Required, [&](const json& v) { return record::read_string(v, s.extension); }},
      {"bytes", Absence::Required, [&](const json& v) { return record::read_u64(v, s.bytes); }},
      {"sha256", Absence::Required, [&](const json& v) { return record::read_string(v, s.sha256); }},
  };
  ReadError error = record::read_record(value, RecordSpec{"SourceInfo", false}, fields);
  return finish(std::move(error), std::move(s));
}

// Because unknown keys are ignored, a whole review.check envelope reads as a result, and its ok,
// tool and action_id keys are dropped.
Read<ReviewResult> read_review_result(const json& value) {
  ReviewResult r;
  const Field fields[] = {
      {"schema", Absence::Required, [&](const json& v) { return record::read_string(v, r.schema); }},
      {"schemaVersion", Absence::Required, [&](const json& v) { return record::read_u32(v, r.schemaVersion); }},
      {"source", Absence::Required, [&](const json& v) { return nested(read_source_info(v), r.source); }},
      {"format", Absence::Required, [&](const json& v) { return record::read_string(v, r.format); }},
      {"requirement", Absence::Required, [&](const json& v) { return record::read_string(v, r.requirement); }},
      {"provider", Absence::Required, [&](const json& v) { return record::read_string(v, r.provider); }},
      {"model", Absence::Required, [&](const json& v) { return record::read_string(v, r.model); }},
      {"checkedAt", Absence::Required, [&](const json& v) { return record::read_string(v, r.checkedAt); }},
      {"batchCount", Absence::Required, [&](const json& v) { return record::read_u64(v, r.batchCount); }},
      {"durationMs", Absence::Required, [&](const json& v) { return record::read_u64(v, r.durationMs); }},
      {"issues", Absence::Required, [&](const json& v) { return nested(read_issues(v), r.issues); }},
  };
  ReadError error = record::read_record(value, RecordSpec{"ReviewResult", false}, fields);
  return finish(std::move(error), std::move(r));
}

// cell is added only when set, so an absent cell is never written as null.
json write_stable_location(const StableLocation& l) {
  json out = {{"sourceSha256", l.sourceSha256},
              {"unitId", l.unitId},
              {"unitTextSha256", l.unitTextSha256},
              {"startUtf8", l.startUtf8},
              {"endUtf8", l.endUtf8}};
  if (l.cell) out["cell"] = *l.cell;
  return out;
}

json write_issue(const Issue& i) {
  return {{"id", i.id},
          {"issueType", i.issueType},
          {"severity", severity_name(i.severity)},
          {"location", write_stable_location(i.location)},
          {"original", i.original},
          {"suggestion", i.suggestion},
          {"reason", i.reason},
          {"confidence", json(static_cast<double>(i.confidence))},
          {"requiresConfirmation", i.requiresConfirmation}};
}

json write_source_info(const SourceInfo& s) { return to_json(s); }

// Writes exactly eleven keys; the json object orders them by key, which puts batchCount first and
// source last.
json write_review_result(const ReviewResult& r) {
  json issues = json::array();
  for (const Issue& i : r.issues) issues.push_back(write_issue(i));
  return {{"schema", r.schema},
          {"schemaVersion", r.schemaVersion},
          {"source", write_source_info(r.source)},
          {"format", r.format},
          {"requirement", r.requirement},
          {"provider", r.provider},
          {"model", r.model},
          {"checkedAt", r.checkedAt},
          {"batchCount", r.batchCount},
          {"durationMs", r.durationMs},
          {"issues", std::move(issues)}};
}

// Replaces any value already stored under key in object.
void write_file_ref(json& object, std::string_view key, const FileRef& ref) {
  object[std::string(key)] = json{{"path", ref.path}, {"sha256", ref.sha256}};
}

}  // namespace tovalen

/*
 * Unit tests for the JSON readers and writers of the review records. They read each record in both
 * input forms, a keyed object and a positional array, and assert the exact error text for missing
 * fields, wrong types, wrong value counts, bad severities and unknown keys in the service's
 * answer. They also check that writers sort keys, leave out an absent cell, and print confidence
 * as a floating-point number. error_of and value_of unwrap a Read so that each assertion is a
 * plain equality.
 */
#include "review/review_records.h"

#include <gtest/gtest.h>

namespace tovalen {
namespace {

// Returns the error text, or a fixed placeholder when the read succeeded, so that comparing
// against an expected error fails visibly.
template <class T>
std::string error_of(const Read<T>& read) {
  const auto* text = std::get_if<std::string>(&read);
  return text != nullptr ? *text : std::string("(read fine)");
}

// Records a failure carrying the error text when the read failed; std::get then throws
// std::bad_variant_access, which ends the test.
template <class T>
const T& value_of(const Read<T>& read) {
  EXPECT_TRUE(std::holds_alternative<T>(read)) << error_of(read);
  return std::get<T>(read);
}

// Only the four required ServiceConfig fields, so every defaulted field takes its starting value.
const json kRecordService = {{"provider", "p"}, {"model", "m"}, {"endpoint", "https://e/v1"}, {"apiKey", "k"}};

// All ten required AiIssue keys, without cell.
json ai_issue_json() {
  return {{"issueType", "typo"},   {"severity", "high"},   {"unitId", "paragraph:1"}, {"startUtf8", 0},
          {"endUtf8", 3},          {"original", "abc"},    {"suggestion", "abd"},     {"reason", "why"},
          {"confidence", 0.9},     {"requiresConfirmation", false}};
}

// confidence is the integer 1, which must read as 1.0; the location carries no cell.
json issue_json() {
  return {{"id", "issue:00"},
          {"issueType", "typo"},
          {"severity", "low"},
          {"location",
           {{"sourceSha256", "s"}, {"unitId", "paragraph:1"}, {"unitTextSha256", "t"}, {"startUtf8", 1}, {"endUtf8", 2}}},
          {"original", "o"},
          {"suggestion", ""},
          {"reason", "r"},
          {"confidence", 1},
          {"requiresConfirmation", true}};
}

TEST(ServiceConfigReader, DefaultsNullsAndExtraKeys) {
  const ServiceConfig plain = value_of(read_service_config(kRecordService));
  EXPECT_EQ(plain.timeoutSecs, 0u);
  EXPECT_EQ(plain.structuredMode, "json_schema");
  EXPECT_FALSE(plain.temperature);

  json with = kRecordService;
  // A null temperature reads as absent, whereas a null structuredMode or timeoutSecs is refused in
  // the next test.
  with["temperature"] = nullptr;
  // Ignored, since ServiceConfig does not refuse unknown keys.
  with["extra"] = {1, 2};
  with["timeoutSecs"] = 30;
  const ServiceConfig read = value_of(read_service_config(with));
  EXPECT_FALSE(read.temperature);
  EXPECT_EQ(read.timeoutSecs, 30u);

  // The array form takes four to seven values in declaration order. The key is a view of the
  // text in the value read, not a copy.
  const json four_values = json::array({"p", "m", "e", "k-longer-than-a-short-string"});
  const ServiceConfig four = value_of(read_service_config(four_values));
  EXPECT_EQ(four.apiKey, "k-longer-than-a-short-string");
  // Same address as the text inside four_values, so apiKey points into that json, which must stay
  // alive while four is used.
  EXPECT_EQ(four.apiKey.data(), four_values[3].get_ref<const std::string&>().data());
  // Values five to seven fill timeoutSecs, structuredMode and temperature in that order.
  const ServiceConfig seven = value_of(read_service_config(json::array({"p", "m", "e", "k", 9, "json_object", 0.5})));
  EXPECT_EQ(seven.timeoutSecs, 9u);
  EXPECT_EQ(seven.structuredMode, "json_object");
  EXPECT_EQ(seven.temperature, 0.5);
}

TEST(ServiceConfigReader, RefusalsNameTheProblem) {
  auto with = [](const char* key, json value) {
    json c = kRecordService;
    c[key] = std::move(value);
    return c;
  };
  json without_key = kRecordService;
  without_key.erase("apiKey");
  without_key.erase("model");
  // 30.0 is refused although it is whole, because a fractional JSON number is not an unsigned
  // integer. With both apiKey and model removed, only model is reported, being the earlier entry.
  // Arrays of three or of eight values fall outside the four-to-seven range.
  const struct {
    json value;
    std::string error;
  } cases[] = {
      {with("structuredMode", nullptr), "invalid type: null, expected a string"},
      {with("timeoutSecs", nullptr), "invalid type: null, expected an unsigned integer"},
      {with("timeoutSecs", 30.0), "invalid type: fractional number `30.0`, expected an unsigned integer"},
      {with("timeoutSecs", -1), "invalid value: integer `-1`, expected an unsigned integer"},
      {with("timeoutSecs", "30"), "invalid type: string \"30\", expected an unsigned integer"},
      {with("provider", nullptr), "invalid type: null, expected a string"},
      {with("temperature", "hot"), "invalid type: string \"hot\", expected a number"},
      {without_key, "missing field `model`"},
      {"text", "invalid type: string \"text\", expected ServiceConfig record"},
      {json::array({"p", "m", "e"}), "wrong number of values 3, expected ServiceConfig record of 7 values"},
      {json::array({"p", "m", "e", "k", 1, "json_schema", 1, 8}), "wrong number of values 8, expected fewer values in the array"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(read_service_config(c.value)), c.error) << c.value;
}

TEST(AiPayloadReader, UnknownKeysRefuseTheWholeAnswer) {
  json issue = ai_issue_json();
  EXPECT_EQ(value_of(read_ai_payload(json{{"issues", {issue}}})).issues.size(), 1u);
  // The array form of AiPayload is a one-element array that holds the issues list.
  EXPECT_EQ(value_of(read_ai_payload(json::array({json::array()}))).issues.size(), 0u);  // array form

  json commented = issue;
  commented["comment"] = "x";
  // One bad element among good ones refuses the whole payload; the message lists the eleven
  // allowed keys in entry order.
  EXPECT_EQ(error_of(read_ai_payload(json{{"issues", {issue, commented}}})),
            "unknown field `comment`, expected one of `issueType`, `severity`, `unitId`, `startUtf8`, `endUtf8`, "
            "`original`, `suggestion`, `reason`, `confidence`, `requiresConfirmation`, `cell`");
  EXPECT_EQ(error_of(read_ai_payload(json{{"issues", json::array()}, {"note", 1}})),
            "unknown field `note`, expected `issues`");
  EXPECT_EQ(error_of(read_ai_payload(json::object())), "missing field `issues`");
  EXPECT_EQ(error_of(read_ai_payload(json{{"issues", "none"}})), "invalid type: string \"none\", expected an array");

  json no_cell = issue;
  EXPECT_FALSE(value_of(read_ai_issue(no_cell)).cell);
  no_cell["cell"] = nullptr;
  // A null cell reads the same as no cell.
  EXPECT_FALSE(value_of(read_ai_issue(no_cell)).cell);
  json start_float = issue;
  start_float["startUtf8"] = 3.0;
  // A fractional 3.0 is refused even where its value would fit.
  EXPECT_EQ(error_of(read_ai_issue(start_float)), "invalid type: fractional number `3.0`, expected an unsigned integer");
  json start_negative = issue;
  start_negative["startUtf8"] = -1;
  EXPECT_EQ(error_of(read_ai_issue(start_negative)), "invalid value: integer `-1`, expected an unsigned integer");
  // Ten values: cell left off; eleven: with cell.
  EXPECT_TRUE(std::holds_alternative<AiIssue>(
      read_ai_issue(json::array({"t", "low", "u", 0, 1, "o", "s", "r", 0.5, false}))));
  EXPECT_EQ(value_of(read_ai_issue(json::array({"t", "low", "u", 0, 1, "o", "s", "r", 0.5, false, "A1"}))).cell, "A1");
}

TEST(SeverityReader, NamesAndTheOneKeyForm) {
  EXPECT_EQ(value_of(read_severity("critical")), Severity::Critical);
  EXPECT_EQ(value_of(read_severity(json{{"high", nullptr}})), Severity::High);
  // Names are case-sensitive; the object form needs exactly one key, and that key's value must be
  // null; a bare number is neither form.
  const struct {
    json value;
    std::string error;
  } cases[] = {
      {"High", "unknown variant `High`, expected one of `info`, `low`, `medium`, `high`, `critical`"},
      {json{{"high", 1}}, "invalid type: integer `1`, expected null"},
      {json{{"bad", nullptr}}, "unknown variant `bad`, expected one of `info`, `low`, `medium`, `high`, `critical`"},
      {json::object(), "invalid value: object, expected an object with a single key"},
      {json{{"low", nullptr}, {"high", nullptr}}, "invalid value: object, expected an object with a single key"},
      {3, "invalid type: integer `3`, expected a string or an object"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(read_severity(c.value)), c.error) << c.value;
}

TEST(IssueReader, RequiredFieldsArrayFormAndWriting) {
  json no_location = issue_json();
  no_location.erase("location");
  EXPECT_EQ(error_of(read_issue(no_location)), "missing field `location`");
  json no_text_hash = issue_json();
  no_text_hash["location"].erase("unitTextSha256");
  EXPECT_EQ(error_of(read_issue(no_text_hash)), "missing field `unitTextSha256`");

  json extra = issue_json();
  extra["later"] = "ignored";
  const Issue issue = value_of(read_issue(extra));
  // The integer confidence 1 from issue_json reads as 1.0.
  EXPECT_EQ(issue.confidence, 1.0);
  const json written = write_issue(issue);
  EXPECT_FALSE(written.contains("later"));
  EXPECT_FALSE(written["location"].contains("cell"));
  // Keys come out sorted, the location has no cell key, and confidence prints as 1.0.
  EXPECT_EQ(written.dump(),
            R"({"confidence":1.0,"id":"issue:00","issueType":"typo","location":{"endUtf8":2,"sourceSha256":"s",)"
            R"("startUtf8":1,"unitId":"paragraph:1","unitTextSha256":"t"},"original":"o","reason":"r",)"
            R"("requiresConfirmation":true,"severity":"low","suggestion":""})");

  // Nine values in declaration order read like the object; ten are refused.
  json as_array = json::array();
  // Builds the positional form from the same fixture in declaration order; the location stays an
  // object inside the array.
  for (const char* key : {"id", "issueType", "severity", "location", "original", "suggestion", "reason", "confidence",
                          "requiresConfirmation"}) {
    as_array.push_back(issue_json()[key]);
  }
  // Compares the written JSON of the array read and the object read.
  EXPECT_EQ(write_issue(value_of(read_issue(as_array))), write_issue(issue));
  as_array.push_back(1);
  EXPECT_EQ(error_of(read_issue(as_array)), "wrong number of values 10, expected fewer values in the array");

  // A location in array form needs its sixth value, which may be null.
  EXPECT_EQ(error_of(read_stable_location(json::array({"s", "u", "t", 0, 1}))),
            "wrong number of values 5, expected StableLocation record of 6 values");
  // A null sixth value reads as no cell.
  EXPECT_FALSE(value_of(read_stable_location(json::array({"s", "u", "t", 0, 1, nullptr}))).cell);
  EXPECT_EQ(write_stable_location(value_of(read_stable_location(json::array({"s", "u", "t", 0, 1, "B2"}))))["cell"],
            "B2");
}

TEST(ReviewResultReader, TakesAWholeEnvelopeAndWritesElevenSortedKeys) {
  const json envelope = {
      {"ok", true},       {"version", 1},           {"tool", "tovalen-core/1.2.1"}, {"action_id", "review.check"},
      {"schema", "x"},    {"schemaVersion", 7},     {"format", "text"},             {"requirement", "r"},
      {"provider", "p"},  {"model", "m"},           {"checkedAt", "unix:1"},        {"batchCount", 1},
      {"durationMs", 12}, {"issues", json::array()},
      {"source", {{"path", "/a.txt"}, {"extension", "txt"}, {"bytes", 3}, {"sha256", "h"}}},
  };
  const ReviewResult result = value_of(read_review_result(envelope));
  const json written = write_review_result(result);
  std::vector<std::string> keys;
  // Collects the keys in the json object's iteration order to check their sorted sequence.
  for (auto it = written.begin(); it != written.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"batchCount", "checkedAt", "durationMs", "format", "issues", "model",
                                            "provider", "requirement", "schema", "schemaVersion", "source"}));
  EXPECT_EQ(written["issues"], json::array());
  EXPECT_EQ(written["schemaVersion"], 7);

  json missing = envelope;
  missing.erase("checkedAt");
  EXPECT_EQ(error_of(read_review_result(missing)), "missing field `checkedAt`");
  json wide = envelope;
  // 4294967296 is 2^32, one more than the largest 32-bit value, so it is refused for the u32
  // schemaVersion.
  wide["schemaVersion"] = 4294967296ull;
  EXPECT_EQ(error_of(read_review_result(wide)), "invalid value: integer `4294967296`, expected an unsigned 32-bit integer");
}

TEST(FileRefWriter, AddsPathAndHashUnderTheKey) {
  json out = json::object();
  // The FileRef lands under the given key as a two-key object.
  write_file_ref(out, "output", FileRef{"/tmp/x.docx", "ab"});
  EXPECT_EQ(out.dump(), R"({"output":{"path":"/tmp/x.docx","sha256":"ab"}})");
}

}  // namespace
}  // namespace tovalen

/*
 * Drives the review.export action through dispatch with a whole review.check envelope, then checks
 * the report file it writes and the envelope it answers. The fixture writes a six-byte source file
 * whose name holds &, double quotes and angle brackets. It also builds one issue whose text
 * carries HTML- and JSON-special characters, so every test can see escaping in the output. The
 * tests cover the JSON report's exact bytes and key order, the HTML table, an empty issue list,
 * how format and records fall back, and which refusal is reported when several inputs are bad,
 * with no file left behind.
 */
#include "review/review_export.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "action/dispatch.h"
#include "lib/sha256.h"
#include "testing/temp_dir.h"

namespace tovalen {
namespace {

using testing::TempDir;

class ReviewExport : public ::testing::Test {
 protected:
  void SetUp() override {
    // A name that needs escaping in JSON and in HTML alike.
    source_ = dir_ / "r&d \"v\" <x>.txt";
    // Writes "abc de", six bytes, which matches source.bytes of 6 in review_; RefusalsInOrder
    // reads these bytes back to show the source was not overwritten.
    std::ofstream(source_) << "abc de";
    // Confidence is the integer 1 here, but the JSON report expects 1.0, because the issue is read
    // into a double and written back as a floating-point number.
    issue_ = {{"id", "issue:1"},
              {"issueType", "typo"},
              {"severity", "high"},
              {"location",
               {{"sourceSha256", std::string(64, 'a')},
                {"unitId", "document:1"},
                {"unitTextSha256", std::string(64, 'b')},
                {"startUtf8", 0},
                {"endUtf8", 3}}},
              {"original", "<b&"},
              {"suggestion", "<script>alert(1)</script>"},
              {"reason", "it's \"wrong\""},
              {"confidence", 1},
              {"requiresConfirmation", false}};
    // The whole envelope of review.check, as the desktop hands it back.
    review_ = {{"ok", true},
               {"tool", "tovalen-core/1.2.1"},
               {"action_id", "review.check"},
               {"schema", "tovalen.review-result"},
               {"schemaVersion", 2},
               {"source", {{"path", source_}, {"extension", "txt"}, {"bytes", 6}, {"sha256", std::string(64, 'a')}}},
               {"format", "text"},
               {"requirement", "Check \"quotes\""},
               {"provider", "p"},
               {"model", "m"},
               {"checkedAt", "unix:5"},
               {"batchCount", 1},
               {"durationMs", 42},
               {"issues", {issue_}}};
  }

  // Sends params to review.export and returns its envelope, which holds ok plus either the counts
  // and output reference or an error object with code, class and message.
  json run(const json& params) { return dispatch("review.export", params); }

  // Every file a test writes lives in this directory; dir_ / name yields the path as a string.
  TempDir dir_;
  std::string source_;
  json issue_, review_;
};

TEST_F(ReviewExport, JsonReportIsPrettySortedAndHasNoFinalLineBreak) {
  const std::string output = dir_ / "report.json";
  // Records are carried into the report as given, so their empty array and empty object come out
  // as [] and {} in the pretty output.
  const json records = {{{"id", "issue:1"}, {"decision", "accepted"}, {"notes", json::array()}, {"extra", json::object()}}};
  const json envelope = run({{"output", output}, {"review", review_}, {"records", records}});
  ASSERT_EQ(envelope["ok"], true) << envelope.dump();

  const std::string written = testing::read_file(output);
  // exportedAt is the one value that changes from run to run, so it is read back from the file and
  // spliced into the expected text.
  const std::string stamp = json::parse(written)["exportedAt"];
  EXPECT_TRUE(stamp.starts_with("unix:"));
  // The expected text fixes the layout: two-space indentation, keys sorted ascending at every
  // depth, the envelope's ok, tool and action_id dropped from review, and no line break after the
  // final brace.
  const std::string expected = R"({
  "exportedAt": ")" + stamp + R"(",
  "records": [
    {
      "decision": "accepted",
      "extra": {},
      "id": "issue:1",
      "notes": []
    }
  ],
  "review": {
    "batchCount": 1,
    "checkedAt": "unix:5",
    "durationMs": 42,
    "format": "text",
    "issues": [
      {
        "confidence": 1.0,
        "id": "issue:1",
        "issueType": "typo",
        "location": {
          "endUtf8": 3,
          "sourceSha256": ")" + std::string(64, 'a') + R"(",
          "startUtf8": 0,
          "unitId": "document:1",
          "unitTextSha256": ")" + std::string(64, 'b') + R"("
        },
        "original": "<b&",
        "reason": "it's \"wrong\"",
        "requiresConfirmation": false,
        "severity": "high",
        "suggestion": "<script>alert(1)</script>"
      }
    ],
    "model": "m",
    "provider": "p",
    "requirement": "Check \"quotes\"",
    "schema": "tovalen.review-result",
    "schemaVersion": 2,
    "source": {
      "bytes": 6,
      "extension": "txt",
      "path": )" + json(source_).dump() + R"(,
      "sha256": ")" + std::string(64, 'a') + R"("
    }
  },
  "schema": "tovalen.review-report",
  "schemaVersion": 1
})";
  EXPECT_EQ(written, expected);
  EXPECT_EQ(envelope["issueCount"], 1);
  EXPECT_EQ(envelope["recordCount"], 1);
  // The output reference hashes the bytes actually written, so any change to the file's content
  // changes this sha256.
  EXPECT_EQ(envelope["output"], (json{{"path", output}, {"sha256", sha256_hex(written)}}));
}

TEST_F(ReviewExport, HtmlPageEscapesEveryCell) {
  // The second issue gets a cell and an empty suggestion; the location column below still shows
  // only the unitId, and the empty suggestion gives an empty cell.
  json second = issue_;
  second["severity"] = "info";
  second["location"]["unitId"] = "document:2";
  second["location"]["cell"] = "A1";
  second["original"] = "plain";
  second["suggestion"] = "";
  review_["issues"].push_back(second);
  const std::string output = dir_ / "report.html";
  // Records need not be objects: three plain numbers count as three records.
  const json envelope = run({{"output", output}, {"format", "html"}, {"review", review_}, {"records", {1, 2, 3}}});
  ASSERT_EQ(envelope["ok"], true) << envelope.dump();
  EXPECT_EQ(envelope["issueCount"], 2);
  EXPECT_EQ(envelope["recordCount"], 3);

  // The page is one line with no closing body or html tags. Every cell, the file path and the
  // requirement have &, <, > and the double quote escaped, while the apostrophe in the reason is
  // left as is.
  const std::string expected =
      "<!doctype html><meta charset=\"utf-8\"><title>Tovalen 审校报告</title>"
      "<style>body{font:14px system-ui;margin:32px;color:#222}table{border-collapse:collapse;width:100%}"
      "th,td{border:1px solid #ccc;padding:8px;text-align:left;vertical-align:top}th{background:#f3f4f6}</style>"
      "<h1>Tovalen 审校报告</h1><p>文件：" +
      dir_.path() +
      "/r&amp;d &quot;v&quot; &lt;x&gt;.txt</p><p>检查要求：Check &quot;quotes&quot;</p>"
      "<table><thead><tr><th>类型</th><th>严重程度</th><th>位置</th><th>原文</th><th>建议</th><th>原因</th></tr></thead>"
      "<tbody>"
      "<tr><td>typo</td><td>high</td><td>document:1</td><td>&lt;b&amp;</td>"
      "<td>&lt;script&gt;alert(1)&lt;/script&gt;</td><td>it's &quot;wrong&quot;</td></tr>"
      "<tr><td>typo</td><td>info</td><td>document:2</td><td>plain</td><td></td><td>it's &quot;wrong&quot;</td></tr>"
      "</tbody></table>";
  const std::string written = testing::read_file(output);
  EXPECT_EQ(written, expected);
  EXPECT_EQ(envelope["output"]["sha256"], sha256_hex(written));
}

TEST_F(ReviewExport, ReviewWithoutIssuesGivesAnEmptyTableBody) {
  review_["issues"] = json::array();
  const std::string output = dir_ / "empty.html";
  const json envelope = run({{"output", output}, {"format", "html"}, {"review", review_}});
  ASSERT_EQ(envelope["ok"], true) << envelope.dump();
  EXPECT_EQ(envelope["issueCount"], 0);
  EXPECT_EQ(envelope["recordCount"], 0);
  // With no issues, the header row is still written and the tbody is empty.
  EXPECT_TRUE(testing::read_file(output).ends_with("<th>原因</th></tr></thead><tbody></tbody></table>"));
}

TEST_F(ReviewExport, FormatAndRecordsDefaults) {
  const struct {
    std::string name;
    json format, records;
    std::size_t count;
  } cases[] = {
      {"no format, records an object", nullptr, json::object(), 0},
      {"format 5, records a string", 5, "x", 0},
      {"format json, records null", "json", nullptr, 0},
      {"three records", "json", {1, "two", {{"three", 3}}}, 3},
  };
  // n gives each case its own output file, since a later case writing to an existing output would
  // be refused.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string output = dir_ / ("report-" + std::to_string(++n) + ".json");
    json params = {{"output", output}, {"review", review_}, {"records", c.records}};
    // A null format means the key is left out of the parameters, not sent as null.
    if (!c.format.is_null()) params["format"] = c.format;
    const json envelope = run(params);
    ASSERT_EQ(envelope["ok"], true) << envelope.dump();
    // Records that are not an array (an object, a string or null) count as zero, and format 5
    // falls back to the JSON report.
    EXPECT_EQ(envelope["recordCount"], c.count);
    const json report = json::parse(testing::read_file(output));
    EXPECT_EQ(report["records"].size(), c.count);
    EXPECT_EQ(report["schema"], "tovalen.review-report");
    // Only the eleven fields of the review are kept, the envelope's keys are not.
    EXPECT_FALSE(report["review"].contains("ok"));
    EXPECT_EQ(report["review"].size(), 11u);
  }
}

// Each case must be refused and must write nothing. The order of checks is visible where two
// problems meet: an existing output is reported before the unsupported format pdf.
TEST_F(ReviewExport, RefusalsInOrder) {
  const std::string taken = dir_ / "taken.html";
  // A file already at the output path, whose content must survive every refusal.
  std::ofstream(taken) << "mine";
  json incomplete = review_;
  incomplete.erase("checkedAt");
  json moved = review_;
  // Points the review at a file that does not exist, so the action must look the source up on
  // disk.
  moved["source"]["path"] = dir_ / "moved.txt";
  const std::string fresh = dir_ / "fresh.html";
  const struct {
    std::string name;
    json params;
    std::string code, cls, message;
  } cases[] = {
      {"no output", {{"review", review_}}, "missing_param", "input", "缺少字符串参数 output"},
      {"no review", {{"output", fresh}}, "missing_param", "input", "缺少参数 review"},
      {"review lacks a field", {{"output", fresh}, {"review", incomplete}}, "bad_json", "input", ""},
      {"document moved", {{"output", fresh}, {"review", moved}}, "file_not_found", "input",
       "文件不存在：" + (dir_ / "moved.txt")},
      {"output is the document", {{"output", source_}, {"review", review_}}, "output_would_overwrite_input",
       "refused", "输出路径不能是原文件"},
      {"output exists, before the format", {{"output", taken}, {"format", "pdf"}, {"review", review_}},
       "output_exists", "refused", "输出文件已存在：" + taken},
      {"format in capitals", {{"output", fresh}, {"format", "JSON"}, {"review", review_}},
       "report_format_unsupported", "input", "不支持的报告格式：JSON"},
      {"format htm", {{"output", fresh}, {"format", "htm"}, {"review", review_}}, "report_format_unsupported",
       "input", "不支持的报告格式：htm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const json envelope = run(c.params);
    ASSERT_EQ(envelope["ok"], false);
    EXPECT_EQ(envelope["error"]["code"], c.code);
    EXPECT_EQ(envelope["error"]["class"], c.cls);
    // An empty expected message skips the message check; the bad_json case's text comes from the
    // record reader.
    if (!c.message.empty()) {
      EXPECT_EQ(envelope["error"]["message"], c.message);
    }
    // fresh is the output of most cases, so its absence shows that no refusal creates the output
    // file.
    EXPECT_FALSE(std::filesystem::exists(fresh));
  }
  // Neither the pre-existing output nor the source document was overwritten.
  EXPECT_EQ(testing::read_file(taken), "mine");
  EXPECT_EQ(testing::read_file(source_), "abc de");
}

}  // namespace
}  // namespace tovalen

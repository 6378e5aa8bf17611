/*
 * Tests validate_ai_issues, issue_id and is_a1_cell against small batches: a docx batch holding a
 * multibyte character and a repeated "ab", and an xlsx batch of cell lines. Table-driven cases
 * cover span keeping and relocation, field and confidence limits, trimming and the confirmation
 * threshold, id hashing and duplicates, and the Excel cell rules. Refusals are checked by code
 * and, where given, by their exact message.
 */
#include "review/issue_validation.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "lib/sha256.h"

namespace tovalen {
namespace {

// A source hash of SHA-256 hex length; the tests only compare it by value.
const std::string kSource(64, 'a');

ShadowDoc batch_of(std::string format, std::vector<Unit> units) {
  ShadowDoc doc;
  doc.format = std::move(format);
  doc.source.sha256 = kSource;
  doc.units = std::move(units);
  return doc;
}

// Defaults that pass validation. Confidence 0.9 is above the 0.85 threshold, and suggestion fix
// enters the id.
AiIssue ai(std::string unit, std::uint64_t start, std::uint64_t end, std::string original) {
  AiIssue i;
  i.issueType = "typo";
  i.severity = Severity::Medium;
  i.unitId = std::move(unit);
  i.startUtf8 = start;
  i.endUtf8 = end;
  i.original = std::move(original);
  i.suggestion = "fix";
  i.reason = "why";
  i.confidence = 0.9;
  return i;
}

struct ValidationOutcome {
  std::string code;     // "" when accepted
  std::string message;
};

// Every refusal must be an input-class error without details; an accepted answer yields an empty
// code.
ValidationOutcome validated(const std::vector<AiIssue>& issues, const ShadowDoc& batch) {
  const Result<std::vector<Issue>> r = validate_ai_issues(issues, batch);
  if (r) return {};
  EXPECT_EQ(r.error().cls, ErrorClass::Input);
  EXPECT_FALSE(r.error().details.has_value());
  return {std::string(r.error().code), r.error().message};
}

// "中" is three bytes, so offsets 1 and 2 fall inside it.
const ShadowDoc kDocx = batch_of("docx", {make_unit("paragraph:1", "段落 1", "ab中cd ab"),
                                          make_unit("paragraph:2", "段落 2", "aaa")});

// Offsets in "ab中cd ab": a 0, b 1, 中 2 to 4, c 5, d 6, space 7, a 8, b 9. A span that cuts
// original exactly stays. Any other span moves to the single occurrence: 3..5 "中c" becomes 2..6,
// and both 6..2 and 8..99 for "cd" become 5..7.
TEST(IssueValidation, SpansStayOrAreRelocatedToTheSingleOccurrence) {
  const struct {
    std::string name;
    AiIssue issue;
    std::uint64_t start, end;  // the span kept; unused when refused
    std::string code, message;
  } cases[] = {
      {"exact span", ai("paragraph:1", 2, 5, "中"), 2, 5, "", ""},
      {"valid span although original occurs twice", ai("paragraph:1", 8, 10, "ab"), 8, 10, "", ""},
      {"span inside a character", ai("paragraph:1", 3, 5, "中c"), 2, 6, "", ""},
      {"start after end", ai("paragraph:1", 6, 2, "cd"), 5, 7, "", ""},
      {"past the end", ai("paragraph:1", 8, 99, "cd"), 5, 7, "", ""},
      {"wrong span, absent", ai("paragraph:1", 0, 1, "zz"), 0, 0, "ai_location_invalid",
       "issues[0] 的 original 在 unit 原文中不存在，已拒绝执行"},
      {"wrong span, twice", ai("paragraph:1", 0, 1, "ab"), 0, 0, "ai_location_invalid",
       "issues[0] 的 original 在 unit 原文中出现多次，无法唯一定位，已拒绝执行"},
      {"overlapping occurrences", ai("paragraph:2", 0, 1, "aa"), 0, 0, "ai_location_invalid",
       "issues[0] 的 original 在 unit 原文中出现多次，无法唯一定位，已拒绝执行"},
      {"unknown unit", ai("paragraph:9", 0, 1, "a"), 0, 0, "ai_location_invalid",
       "issues[0] 引用了不存在的 unitId：paragraph:9"},
      {"unit id is exact", ai("Paragraph:1", 0, 1, "a"), 0, 0, "ai_location_invalid",
       "issues[0] 引用了不存在的 unitId：Paragraph:1"},
  };
  // Refused cases compare the exact message; accepted ones compare only the kept span of the
  // single record.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<std::vector<Issue>> r = validate_ai_issues({c.issue}, kDocx);
    if (!c.code.empty()) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().code, c.code);
      EXPECT_EQ(r.error().message, c.message);
      continue;
    }
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ((*r)[0].location.startUtf8, c.start);
    EXPECT_EQ((*r)[0].location.endUtf8, c.end);
  }
}

// Each case changes one field of an issue that otherwise passes, since span 0..2 cuts "ab"
// exactly.
TEST(IssueValidation, FieldsAndConfidence) {
  auto with = [](auto change) {
    AiIssue i = ai("paragraph:1", 0, 2, "ab");
    change(i);
    return i;
  };
  // Every field failure shares this message, so it does not say which field failed.
  const std::string blank = "issues[0] 字段为空或 confidence 越界";
  const struct {
    std::string name;
    AiIssue issue;
    std::string code;
  } cases[] = {
      {"blank type", with([](AiIssue& i) { i.issueType = " \u3000\n"; }), "ai_response_schema_error"},
      {"blank reason", with([](AiIssue& i) { i.reason = "\t"; }), "ai_response_schema_error"},
      {"empty original", with([](AiIssue& i) { i.original = ""; }), "ai_response_schema_error"},
      {"confidence above 1", with([](AiIssue& i) { i.confidence = 1.0000001; }), "ai_response_schema_error"},
      {"confidence below 0", with([](AiIssue& i) { i.confidence = -0.1; }), "ai_response_schema_error"},
      {"confidence NaN", with([](AiIssue& i) { i.confidence = std::nan(""); }), "ai_response_schema_error"},
      {"confidence infinite", with([](AiIssue& i) { i.confidence = std::numeric_limits<double>::infinity(); }),
       "ai_response_schema_error"},
      {"confidence 0", with([](AiIssue& i) { i.confidence = 0; }), ""},
      {"confidence 1", with([](AiIssue& i) { i.confidence = 1; }), ""},
      {"a single space is an original", with([](AiIssue& i) { i.original = " "; i.startUtf8 = 7; i.endUtf8 = 8; }), ""},
      {"cell outside Excel", with([](AiIssue& i) { i.cell = ""; }), "ai_location_invalid"},
  };
  // Messages are compared only for schema errors; the cell case is checked by code here and by
  // message below.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ValidationOutcome o = validated({c.issue}, kDocx);
    EXPECT_EQ(o.code, c.code);
    if (o.code == "ai_response_schema_error") {
      EXPECT_EQ(o.message, blank);
    }
  }
  EXPECT_EQ(validated({with([](AiIssue& i) { i.cell = "A1"; })}, kDocx).message, "issues[0] 非 Excel 问题不应包含 cell");
  // A unit check comes before the field check.
  EXPECT_EQ(validated({with([](AiIssue& i) { i.unitId = "x"; i.reason = ""; })}, kDocx).code, "ai_location_invalid");
}

// low (0.84) has confirmation forced, edge (exactly 0.85) keeps false, and asked keeps its own
// true. edge and asked share span 5..7 but differ in suggestion, so their ids differ and neither
// is a duplicate.
TEST(IssueValidation, RecordTrimsKeepsTextsAndRaisesConfirmation) {
  AiIssue low = ai("paragraph:1", 0, 2, "ab");
  low.issueType = "  typo \n";
  low.reason = "\u3000why ";
  low.suggestion = " ab ";
  low.confidence = 0.84;
  AiIssue edge = ai("paragraph:1", 5, 7, "cd");
  edge.confidence = 0.85;
  AiIssue asked = ai("paragraph:1", 5, 7, "cd");
  asked.suggestion = "other";
  asked.requiresConfirmation = true;
  const Result<std::vector<Issue>> r = validate_ai_issues({low, edge, asked}, kDocx);
  ASSERT_TRUE(r) << r.error().message;
  const Issue& first = (*r)[0];
  EXPECT_EQ(first.issueType, "typo");
  EXPECT_EQ(first.reason, "why");
  // The suggestion keeps its blanks, while type and reason lose theirs, the ideographic space
  // included.
  EXPECT_EQ(first.suggestion, " ab ");
  EXPECT_EQ(first.original, "ab");
  EXPECT_TRUE(first.requiresConfirmation);
  EXPECT_FALSE((*r)[1].requiresConfirmation);
  EXPECT_TRUE((*r)[2].requiresConfirmation);
  EXPECT_EQ(first.severity, Severity::Medium);
  EXPECT_EQ(first.location.sourceSha256, kSource);
  EXPECT_EQ(first.location.unitTextSha256, kDocx.units[0].textSha256);
  EXPECT_FALSE(first.location.cell);
  // An empty answer is accepted with no records.
  EXPECT_TRUE(validate_ai_issues({}, kDocx)->empty());
}

TEST(IssueValidation, IdHashesSixFieldsJoinedByNul) {
  const std::string text_hash = kDocx.units[0].textSha256;
  // Built by hand: start and end enter as decimal text, and suggestion fix ends the input with no
  // trailing NUL.
  const std::string expected_input = kSource + std::string(1, '\0') + "paragraph:1" + std::string(1, '\0') + text_hash +
                                     std::string(1, '\0') + "0" + std::string(1, '\0') + "2" + std::string(1, '\0') +
                                     "fix";
  const std::string id = "issue:" + sha256_hex(expected_input);
  EXPECT_EQ(issue_id(kSource, "paragraph:1", text_hash, 0, 2, "fix"), id);
  const Result<std::vector<Issue>> r = validate_ai_issues({ai("paragraph:1", 0, 2, "ab")}, kDocx);
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)[0].id, id);

  // Same unit, span and suggestion with another reason: the same id, refused as a duplicate.
  AiIssue again = ai("paragraph:1", 0, 2, "ab");
  // Neither the reason nor the type enters the id.
  again.reason = "another reason";
  again.issueType = "style";
  const ValidationOutcome dup = validated({ai("paragraph:1", 0, 2, "ab"), again}, kDocx);
  EXPECT_EQ(dup.code, "ai_response_schema_error");
  EXPECT_EQ(dup.message, "issues[1] 与其他问题重复");
  // A relocated span gives the id of the final span.
  const Result<std::vector<Issue>> moved = validate_ai_issues({ai("paragraph:1", 3, 5, "中c")}, kDocx);
  ASSERT_TRUE(moved);
  // The id hashes 2..6, the relocated span, not the given 3..5.
  EXPECT_EQ((*moved)[0].id, issue_id(kSource, "paragraph:1", text_hash, 2, 6, "fix"));
}

// The unit's lines start at 0 (A1=Title), 9 (B1=Total), 18 (B12=Sum of x) and 31 (B2=). Every
// issue has span 0..0, which never cuts a non-empty original, so each issue is placed by its
// single occurrence.
TEST(IssueValidation, ExcelCells) {
  const ShadowDoc xlsx = batch_of("xlsx", {make_unit("sheet:1", "工作表 Sheet1", "A1=Title\nB1=Total\nB12=Sum of x\nB2=")});
  auto cell_issue = [](std::optional<std::string> cell, std::string original) {
    AiIssue i = ai("sheet:1", 0, 0, std::move(original));
    i.cell = std::move(cell);
    return i;
  };
  // The first three cases are accepted; the rest fail the cell format or the line test. B1 with
  // Sum fails because its line begins B12=, and B12 with Title fails because Title lies on the A1=
  // line.
  const struct {
    std::optional<std::string> cell;
    std::string original;
    std::string message;  // "" when accepted
  } cases[] = {
      {"B12", "Sum", ""},
      {"B1", "Total", ""},
      {"A1", "Title", ""},
      {std::nullopt, "Sum", "issues[0] 是 Excel 问题但没有 cell"},
      {"b12", "Sum", "Excel 单元格地址无效：b12"},
      {"B012", "Sum", "Excel 单元格地址无效：B012"},
      {"B0", "Sum", "Excel 单元格地址无效：B0"},
      {"12", "Sum", "Excel 单元格地址无效：12"},
      {"B", "Sum", "Excel 单元格地址无效：B"},
      {"B1 ", "Sum", "Excel 单元格地址无效：B1 "},
      {"$B$1", "Sum", "Excel 单元格地址无效：$B$1"},
      {"", "Sum", "Excel 单元格地址无效："},
      {"B1", "Sum", "Excel 定位 B1 与原文所在行不一致"},    // the line begins with B12=
      {"B12", "Title", "Excel 定位 B12 与原文所在行不一致"},  // the line of the span is A1=...
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell.value_or("(none)") + " / " + c.original);
    const Result<std::vector<Issue>> r = validate_ai_issues({cell_issue(c.cell, c.original)}, xlsx);
    if (c.message.empty()) {
      ASSERT_TRUE(r) << r.error().message;
      // The record keeps the cell exactly as given.
      EXPECT_EQ((*r)[0].location.cell, c.cell);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().code, "ai_location_invalid");
      EXPECT_EQ(r.error().message, c.message);
    }
  }
  // The line test: the span starts on the line B1=..., but that line does not hold all of original.
  EXPECT_EQ(validated({cell_issue("B1", "Total\nB12")}, xlsx).message, "Excel 定位 B1 与原文所在行不一致");
  // Large columns and rows have no upper bound.
  EXPECT_TRUE(is_a1_cell("XFDZZ99999999999"));
  // A trailing line feed is not a digit, so the cell is refused.
  EXPECT_FALSE(is_a1_cell("A1\n"));
}

// With no units, every unitId is unknown, yet an empty answer still passes.
TEST(IssueValidation, UnitsOfOtherBatchesAndEmptyBatches) {
  const ShadowDoc empty = batch_of("text", {});
  EXPECT_EQ(validated({ai("document:1", 0, 1, "a")}, empty).code, "ai_location_invalid");
  EXPECT_TRUE(validate_ai_issues({}, empty)->empty());
}

}  // namespace
}  // namespace tovalen

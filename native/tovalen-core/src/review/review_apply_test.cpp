/*
 * Tests for review_apply and its dispatch action, each run against a fresh three-paragraph Word
 * package that the fixture writes. Issues are built on a snapshot of that package and then altered
 * field by field to drive each refusal. Every refusal is checked by code, error class, exact
 * message and the absence of the output file. Success cases read the produced copy with a new
 * snapshot and compare unit texts. TearDown holds every test to two rules: the source digest is
 * unchanged and no temporary file is left. A test that rewrites the source must therefore refresh
 * source_sha_ and doc_, and a test that alters the source during a run must restore it.
 */
#include "review/review_apply.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "action/dispatch.h"
#include "package/office_package.h"
#include "review/apply_test_support.h"

namespace tovalen {
namespace {

using apply_testing::IssueSpec;
using apply_testing::TempDir;

// Builds document.xml with one paragraph, run and text node per string, so paragraph:N is the Nth
// string. The strings are inserted unescaped, so they must already be valid XML text.
std::string word_document(const std::vector<std::string>& paragraphs) {
  std::string body;
  for (const std::string& p : paragraphs) body += "<w:p><w:r><w:t>" + p + "</w:t></w:r></w:p>";
  return "<?xml version=\"1.0\"?><w:document xmlns:w=\"urn:w\"><w:body>" + body + "</w:body></w:document>";
}

class ReviewApply : public ::testing::Test {
 protected:
  void SetUp() override {
    source_ = dir_ / "source.docx";
    // "Alpha teh one" holds the typo that most tests accept; paragraphs 2 and 3 are the targets of
    // the other issues.
    ASSERT_TRUE(write_package({{"word/document.xml", word_document({"Alpha teh one", "Beta two", "Gamma three"})}},
                              source_));
    output_ = dir_ / "out.docx";
    // The snapshot is taken once here, and issue() locates every spec in it, so issues carry this
    // file's digests and offsets.
    doc_ = apply_testing::snapshot_of(source_);
    // Recorded for TearDown, which compares it with the source as it stands after the test.
    source_sha_ = apply_testing::file_sha256(source_);
  }

  Issue issue(const IssueSpec& spec) { return apply_testing::issue_on(doc_, spec); }

  // Confirmed ids default to none, so an issue flagged requiresConfirmation is refused unless the
  // test passes its id here.
  ApplyRequest request(std::vector<Issue> issues, std::vector<std::string> accepted,
                       std::unordered_set<std::string> confirmed = {}) {
    ApplyRequest r;
    r.issues = std::move(issues);
    r.acceptedIds = std::move(accepted);
    r.confirmedIds = std::move(confirmed);
    r.input = source_;
    r.output = output_;
    return r;
  }

  // The source is byte-identical and no temporary file is left, whatever the outcome.
  void TearDown() override {
    EXPECT_EQ(apply_testing::file_sha256(source_), source_sha_);
    EXPECT_TRUE(apply_testing::leftover_temporaries(dir_.path()).empty());
  }

  TempDir dir_;
  std::string source_, output_, source_sha_;
  ShadowDoc doc_;
};

// One row of the refusal table: the request, and the code, class and message that the first failed
// check must produce.
struct ApplyRefusal {
  std::string name;
  ApplyRequest request;
  std::string code;
  ErrorClass cls;
  std::string message;
};

TEST_F(ReviewApply, RefusesInOrderAndWritesNothing) {
  const Issue typo = issue({"paragraph:1", "teh", "the"});
  // With 0.5 as the sixth spec value, the issue comes back with requiresConfirmation set. The next
  // line asserts this so that the confirmation cases below stay meaningful.
  Issue unconfirmed = issue({"paragraph:2", "two", "2", {}, {}, 0.5});
  ASSERT_TRUE(unconfirmed.requiresConfirmation);
  Issue unconfirmed_and_stale = unconfirmed;
  // Keeps the unconfirmed id but overwrites the source digest, so two checks fail at once and a
  // case below fixes which one reports.
  unconfirmed_and_stale.location.sourceSha256 = std::string(64, '0');
  Issue gone = typo;
  // paragraph:7 does not exist in the three-paragraph source. This gives the unit-gone refusal,
  // which, unlike the other stale cases, has class Input.
  gone.location.unitId = "paragraph:7";
  Issue other_source = typo;
  other_source.location.sourceSha256 = std::string(64, '0');
  Issue other_text = typo;
  other_text.location.unitTextSha256 = std::string(64, '0');
  Issue moved = typo;
  // Shifting both ends by one points the span at "eh " instead of "teh", so the text at the span
  // no longer matches the original.
  moved.location.startUtf8 += 1;
  moved.location.endUtf8 += 1;
  Issue inside_char = typo;
  // In "Alpha teh one", bytes 3 to 5 hold "ha" while "ph" starts at byte 2. The original therefore
  // occurs in the unit, but not at the given span.
  inside_char.original = "ph";
  inside_char.location.startUtf8 = 3;
  inside_char.location.endUtf8 = 5;
  // Both target paragraph 3, and "three" lies inside "Gamma three", so accepting both overlaps;
  // the expected message names second.id before first.id.
  const Issue first = issue({"paragraph:3", "Gamma three", "G3"});
  const Issue second = issue({"paragraph:3", "three", "3"});
  // A second issue carrying the id of the first: accepting that id must not apply both.
  Issue forged = issue({"paragraph:2", "two", "2"});
  forged.id = typo.id;
  const Issue untouched = issue({"paragraph:2", "Beta", "B"});
  // Shares an id with an issue that is not accepted. This shows that duplicates are refused across
  // the whole issue list, not only among accepted ids; the message names untouched.id.
  Issue forged_skipped = issue({"paragraph:3", "three", "3"});
  forged_skipped.id = untouched.id;
  // Characters no XML 1.0 document may hold, not even as a character reference.
  const auto suggesting = [&](std::string suggestion) {
    Issue i = typo;
    i.suggestion = std::move(suggestion);
    return i;
  };
  // Puts U+0001 in the suggestion and also breaks the unit-text digest, so the case below shows
  // that staleness is judged before the suggestion's characters.
  Issue unsafe_and_stale = suggesting("\x01");
  unsafe_and_stale.location.unitTextSha256 = std::string(64, '0');

  const std::string missing = dir_ / "missing.docx";
  // An existing file at an output path; the test's last line checks that its content survived
  // every case.
  std::ofstream(dir_ / "taken.docx") << "taken";
  const auto with_paths = [](ApplyRequest r, std::string input, std::string output) {
    r.input = std::move(input);
    r.output = std::move(output);
    return r;
  };

  // Each case fails at least one check. The cases named "... before ..." fail two checks at once
  // and fix which one runs first.
  const ApplyRefusal cases[] = {
      {"no accepted id", request({typo}, {}), "no_accepted_issues", ErrorClass::Input, "没有选择要采用的问题"},
      {"source missing", with_paths(request({typo}, {typo.id}), missing, output_), "file_not_found",
       ErrorClass::Input, "文件不存在：" + missing},
      {"output is the source", with_paths(request({typo}, {typo.id}), source_, source_),
       "output_would_overwrite_input", ErrorClass::Refused, "输出路径不能是原文件"},
      {"output exists", with_paths(request({typo}, {typo.id}), source_, dir_ / "taken.docx"), "output_exists",
       ErrorClass::Refused, "输出文件已存在：" + (dir_ / "taken.docx")},
      {"unknown id", request({typo}, {"issue:nope"}), "unknown_issue", ErrorClass::Input,
       "采用列表包含未知问题：issue:nope"},
      {"confirmation needed", request({typo, unconfirmed}, {typo.id, unconfirmed.id}),
       "issue_confirmation_required", ErrorClass::Refused,
       "问题 " + unconfirmed.id + " 被 AI 标记为需要确认，用户未单独确认，拒绝修改。"},
      {"confirmation is asked before staleness", request({unconfirmed_and_stale}, {unconfirmed.id}),
       "issue_confirmation_required", ErrorClass::Refused,
       "问题 " + unconfirmed.id + " 被 AI 标记为需要确认，用户未单独确认，拒绝修改。"},
      {"unit gone", request({gone}, {typo.id}), "stale_issue", ErrorClass::Input, "问题引用的语义单元已不存在"},
      {"other source", request({other_source}, {typo.id}), "stale_issue", ErrorClass::Refused,
       "问题 " + typo.id + " 的源文件或定位已变化，请重新检查。"},
      {"other unit text", request({other_text}, {typo.id}), "stale_issue", ErrorClass::Refused,
       "问题 " + typo.id + " 的源文件或定位已变化，请重新检查。"},
      {"span moved", request({moved}, {typo.id}), "stale_issue", ErrorClass::Refused,
       "问题 " + typo.id + " 的源文件或定位已变化，请重新检查。"},
      {"original elsewhere", request({inside_char}, {typo.id}), "stale_issue", ErrorClass::Refused,
       "问题 " + typo.id + " 的源文件或定位已变化，请重新检查。"},
      {"overlapping spans", request({first, second}, {first.id, second.id}), "overlapping_issues",
       ErrorClass::Refused, "问题 " + second.id + " 与 " + first.id + " 位置重叠，不能在同一批次自动修改。"},
      {"two issues share an accepted id", request({typo, forged}, {typo.id}), "duplicate_issue_id",
       ErrorClass::Input, "问题列表包含重复的问题 ID：" + typo.id},
      {"two skipped issues share an id", request({typo, untouched, forged_skipped}, {typo.id}), "duplicate_issue_id",
       ErrorClass::Input, "问题列表包含重复的问题 ID：" + untouched.id},
      {"suggestion with U+0001", request({suggesting("the\x01")}, {typo.id}), "unsafe_suggestion",
       ErrorClass::Refused, "问题 " + typo.id + " 的建议含有 XML 不允许的字符 U+0001，写进 Office 副本将无法打开，拒绝修改。"},
      {"suggestion with NUL", request({suggesting(std::string("t\0e", 3))}, {typo.id}), "unsafe_suggestion",
       ErrorClass::Refused, "问题 " + typo.id + " 的建议含有 XML 不允许的字符 U+0000，写进 Office 副本将无法打开，拒绝修改。"},
      {"suggestion with U+000B", request({suggesting("a\x0B")}, {typo.id}), "unsafe_suggestion",
       ErrorClass::Refused, "问题 " + typo.id + " 的建议含有 XML 不允许的字符 U+000B，写进 Office 副本将无法打开，拒绝修改。"},
      {"suggestion with U+FFFE", request({suggesting("\xEF\xBF\xBE")}, {typo.id}), "unsafe_suggestion",
       ErrorClass::Refused, "问题 " + typo.id + " 的建议含有 XML 不允许的字符 U+FFFE，写进 Office 副本将无法打开，拒绝修改。"},
      {"staleness is asked before the suggestion", request({unsafe_and_stale}, {typo.id}), "stale_issue",
       ErrorClass::Refused, "问题 " + typo.id + " 的源文件或定位已变化，请重新检查。"},
  };
  for (const ApplyRefusal& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<ApplyResult> r = review_apply(c.request);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, c.code);
    EXPECT_EQ(r.error().cls, c.cls);
    EXPECT_EQ(r.error().message, c.message);
    // Only the resolver's refusal carries details (the path).
    EXPECT_EQ(r.error().details.has_value(), c.code == "file_not_found");
    // Checked after each case, so a refusal that still wrote the output fails here even when its
    // error matched.
    EXPECT_FALSE(std::filesystem::exists(output_));
  }
  // The output_exists case must leave the file it found untouched.
  EXPECT_EQ(apply_testing::read_file(dir_ / "taken.docx"), "taken");
}

TEST_F(ReviewApply, APartThatWouldHoldACharacterXmlForbidsIsNeverPublished) {
  // The source refers to U+0001 (readers refuse it, but the snapshot shows it): a rewritten
  // text node writes that character itself, and a reference elsewhere in the part stays.
  const struct {
    std::string name, paragraphs, found;
  } cases[] = {
      {"in the rewritten node", "<w:p><w:r><w:t>teh&#1;</w:t></w:r></w:p>", "U+0001"},
      {"elsewhere in the rewritten part",
       "<w:p><w:r><w:t>teh</w:t></w:r></w:p><w:p><w:r><w:t>x&#x1F;</w:t></w:r></w:p>", "&#x1F;"},
  };
  // Each case replaces the source and refreshes source_sha_ and doc_; otherwise TearDown and
  // issue() would still use the fixture's file.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(std::filesystem::remove(source_));
    ASSERT_TRUE(write_package({{"word/document.xml", "<w:document><w:body>" + c.paragraphs + "</w:body></w:document>"}},
                              source_));
    source_sha_ = apply_testing::file_sha256(source_);
    doc_ = apply_testing::snapshot_of(source_);
    const Issue typo = issue({"paragraph:1", "teh", "the"});
    const Result<ApplyResult> r = review_apply(request({typo}, {typo.id}));
    ASSERT_FALSE(r);
    // An Internal error: the issue passes every check, but the generated part is found unreadable
    // before anything is published, so no output exists.
    EXPECT_EQ(r.error().code, "generated_file_invalid");
    EXPECT_EQ(r.error().cls, ErrorClass::Internal);
    // A rewritten node reports the character by code point, while an untouched reference is
    // reported as written in the part, "&#x1F;".
    EXPECT_EQ(r.error().message,
              "生成的 Office 副本无法重新解析：部件 word/document.xml 含有 XML 不允许的字符 " + c.found);
    EXPECT_FALSE(std::filesystem::exists(output_));
    EXPECT_TRUE(apply_testing::leftover_temporaries(dir_.path()).empty());
  }
}

TEST_F(ReviewApply, RunsThatCrossTextNodesAreLeftToTheUser) {
  ASSERT_TRUE(std::filesystem::remove(source_));
  // "Hello" is split into "Hel" and "lo" in two runs, so replacing it would span two text nodes.
  ASSERT_TRUE(write_package({{"word/document.xml",
                              "<w:document><w:body><w:p><w:r><w:t>Hel</w:t></w:r><w:r><w:t>lo</w:t></w:r></w:p>"
                              "</w:body></w:document>"}},
                            source_));
  source_sha_ = apply_testing::file_sha256(source_);
  doc_ = apply_testing::snapshot_of(source_);
  const Issue crossing = issue({"paragraph:1", "Hello", "Howdy"});
  const Result<ApplyResult> r = review_apply(request({crossing}, {crossing.id}));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, "cross_run_edit_requires_manual_confirmation");
  EXPECT_FALSE(std::filesystem::exists(output_));
}

TEST_F(ReviewApply, PdfAndTextSourcesAreRefusedAfterTheIssueChecks) {
  const struct {
    std::string name, code, message;
    ErrorClass cls;
  } cases[] = {
      {"plain.pdf", "pdf_edit_unsupported", "PDF 第一阶段只支持检查、定位和导出报告；不会伪装成已安全修改原 PDF。",
       ErrorClass::Refused},
      {"notes.txt", "review_apply_format_unsupported", "审校修改暂不支持格式 text", ErrorClass::Input},
  };
  // A text file and a PDF fixture serve as inputs; each snapshot's first unit provides the
  // original for the issue.
  std::ofstream(dir_ / "notes.txt") << "Some notes with a tpyo.\n";
  std::filesystem::copy_file(apply_testing::apply_fixture("plain.pdf"), dir_ / "plain.pdf");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = dir_ / c.name;
    const std::string before = apply_testing::file_sha256(input);
    const ShadowDoc doc = apply_testing::snapshot_of(input);
    ASSERT_FALSE(doc.units.empty());
    const Unit& unit = doc.units.front();
    // Takes the first four bytes of the first unit as the original, so the span is valid for
    // either format.
    const Issue fine = apply_testing::issue_on(doc, {unit.id, unit.text.substr(0, 4), "x", {}, 0});
    Issue unconfirmed = fine;
    unconfirmed.requiresConfirmation = true;

    // The issue is accepted but neither confirmed nor free of requiresConfirmation. The refusal
    // must be the confirmation one, which proves that issue checks run before the format refusal.
    ApplyRequest r = request({unconfirmed}, {fine.id});
    r.input = input;
    r.output = dir_ / ("out-" + c.name);
    auto refused = review_apply(r);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, "issue_confirmation_required");

    // With the flag gone, the issue checks pass and only the format refusal remains: class Refused
    // for PDF and Input for text.
    r.issues = {fine};
    refused = review_apply(r);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, c.code);
    EXPECT_EQ(refused.error().message, c.message);
    EXPECT_EQ(refused.error().cls, c.cls);
    EXPECT_FALSE(std::filesystem::exists(r.output));
    // Neither refusal may alter the input file.
    EXPECT_EQ(apply_testing::file_sha256(input), before);
  }
}

// Ten paragraphs of the form "line N end" give unit ids whose text order differs from their
// numeric order.
TEST_F(ReviewApply, AppliesSortedEditsAndListsTheRest) {
  std::vector<std::string> paragraphs;
  for (int i = 1; i <= 10; ++i) paragraphs.push_back("line " + std::to_string(i) + " end");
  ASSERT_TRUE(std::filesystem::remove(source_));
  ASSERT_TRUE(write_package({{"word/document.xml", word_document(paragraphs)}}, source_));
  source_sha_ = apply_testing::file_sha256(source_);
  doc_ = apply_testing::snapshot_of(source_);

  const Issue two = issue({"paragraph:2", "line", "LINE"});
  const Issue ten_end = issue({"paragraph:10", "end", "END"});
  const Issue ten_touching = issue({"paragraph:10", "10 ", "X ", {}, 5});  // ends where "end" starts
  const Issue ten_line = issue({"paragraph:10", "line", "LINE"});
  // Accepted and confirmed although it needs no confirmation; it applies like any other issue.
  const Issue confirmed_anyway = issue({"paragraph:3", "end", "fin"});
  Issue needs_confirmation = issue({"paragraph:4", "end", "fin", {}, {}, 0.5});
  const Issue left = issue({"paragraph:5", "end", "fin"});
  // Its digest is wrong, but it is not accepted, so it is listed as skipped instead of refusing
  // the batch. Staleness is judged only for accepted issues.
  const Issue left_and_stale = [&] {
    Issue i = issue({"paragraph:6", "end", "fin"});
    i.location.unitTextSha256 = std::string(64, '0');
    return i;
  }();

  // two.id is accepted twice, and "issue:names-nothing" is confirmed without matching any issue;
  // neither case is refused.
  ApplyRequest r = request({left, two, ten_end, left_and_stale, ten_touching, ten_line, confirmed_anyway,
                            needs_confirmation},
                           {ten_line.id, two.id, ten_end.id, ten_touching.id, two.id, confirmed_anyway.id,
                            needs_confirmation.id},
                           {confirmed_anyway.id, needs_confirmation.id, "issue:names-nothing"});
  const Result<ApplyResult> result = review_apply(r);
  ASSERT_TRUE(result) << result.error().message;

  std::vector<std::string> applied;
  for (const AppliedIssue& i : result->applied) applied.push_back(i.issueId);
  // Unit ids as text (paragraph:10 before paragraph:2), later spans of a unit first.
  EXPECT_EQ(applied, (std::vector<std::string>{ten_end.id, ten_touching.id, ten_line.id, two.id, confirmed_anyway.id,
                                               needs_confirmation.id}));
  // Skipped issues keep the order of the issue list.
  EXPECT_EQ(result->skipped, (std::vector<std::string>{left.id, left_and_stale.id}));

  std::vector<std::string> texts;
  for (const Unit& unit : apply_testing::snapshot_of(output_).units) texts.push_back(unit.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"line 1 end", "LINE 2 end", "line 3 fin", "line 4 fin", "line 5 end",
                                             "line 6 end", "line 7 end", "line 8 end", "line 9 end", "LINE X END"}));
}

TEST_F(ReviewApply, TheResultRecordThroughDispatch) {
  const Issue typo = issue({"paragraph:1", "teh", "the"});
  const Issue other = issue({"paragraph:2", "two", "2"});
  // The output is given as a relative path and must come back in the envelope as output_.
  const json params = {{"issues", {write_issue(typo), write_issue(other)}},
                       {"acceptedIds", {typo.id}},
                       {"input", source_},
                       {"output", "out.docx"}};
  json envelope;
  // dispatch runs with dir_ as the working directory, so "out.docx" resolves beside the source.
  apply_testing::with_current_dir(dir_.path(), [&] { envelope = dispatch("review.apply", params); });
  ASSERT_EQ(envelope["ok"], true) << envelope.dump();

  std::vector<std::string> keys;
  for (const auto& item : envelope.items()) keys.push_back(item.key());
  // The exact set of top-level fields, in the order the json object iterates its keys.
  EXPECT_EQ(keys, (std::vector<std::string>{"action_id", "applied", "createdAt", "format", "input", "ok", "output",
                                            "skipped", "tool", "version"}));
  EXPECT_EQ(envelope["format"], "docx");
  EXPECT_TRUE(envelope["createdAt"].get<std::string>().starts_with("unix:"));
  EXPECT_EQ(envelope["input"], (json{{"path", source_}, {"sha256", source_sha_}}));
  EXPECT_EQ(envelope["output"], (json{{"path", output_}, {"sha256", apply_testing::file_sha256(output_)}}));
  // other was not accepted, so it appears only under skipped.
  EXPECT_EQ(envelope["skipped"], json::array({other.id}));
  EXPECT_EQ(envelope["applied"], json::array({{{"issueId", typo.id},
                                               {"location", write_stable_location(typo.location)},
                                               {"original", "teh"},
                                               {"reason", typo.reason},
                                               {"replacement", "the"}}}));
}

// Parameters are read in the order issues, acceptedIds, confirmedIds, input, output, and reading
// stops at the first bad one. Only after that do review_apply's own checks run, and every failure
// shown has class input and no details.
TEST(ReviewApplyParams, ReadInOrderFirstFailureWins) {
  const json issue = {{"id", "issue:x"},
                      {"issueType", "t"},
                      {"severity", "low"},
                      {"location",
                       {{"sourceSha256", "s"}, {"unitId", "paragraph:1"}, {"unitTextSha256", "u"}, {"startUtf8", 0},
                        {"endUtf8", 1}}},
                      {"original", "a"},
                      {"suggestion", "b"},
                      {"reason", "r"},
                      {"confidence", 1},
                      {"requiresConfirmation", false}};
  const struct {
    std::string name;
    json params;
    std::string code, message;
  } cases[] = {
      {"no params", nullptr, "missing_param", "缺少参数 issues"},
      {"issues not issues", {{"issues", {1}}}, "bad_json", ""},
      {"no acceptedIds", {{"issues", json::array()}}, "missing_param", "缺少数组参数 acceptedIds"},
      {"acceptedIds not an array", {{"issues", json::array()}, {"acceptedIds", "issue:x"}}, "missing_param",
       "缺少数组参数 acceptedIds"},
      {"acceptedIds with a number", {{"issues", json::array()}, {"acceptedIds", {"a", 1}}}, "bad_issue_ids",
       "acceptedIds 必须是字符串数组"},
      {"confirmedIds with null",
       {{"issues", json::array()}, {"acceptedIds", json::array()}, {"confirmedIds", {nullptr}}},
       "bad_issue_ids", "confirmedIds 必须是字符串数组"},
      {"confirmedIds not an array counts as empty; input next",
       {{"issues", {issue}}, {"acceptedIds", json::array()}, {"confirmedIds", "x"}}, "missing_param",
       "缺少字符串参数 input"},
      {"output last", {{"issues", {issue}}, {"acceptedIds", json::array()}, {"input", "a.docx"}}, "missing_param",
       "缺少字符串参数 output"},
      {"then the action: nothing accepted",
       {{"issues", {issue}}, {"acceptedIds", json::array()}, {"input", "a.docx"}, {"output", "b.docx"}},
       "no_accepted_issues", "没有选择要采用的问题"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const json envelope = dispatch("review.apply", c.params);
    ASSERT_EQ(envelope["ok"], false);
    EXPECT_EQ(envelope["error"]["code"], c.code);
    EXPECT_EQ(envelope["error"]["class"], "input");
    // An empty expected message means only the code is compared, as in the bad_json case.
    if (!c.message.empty()) {
      EXPECT_EQ(envelope["error"]["message"], c.message);
    }
    EXPECT_FALSE(envelope["error"].contains("details"));
  }
}

TEST_F(ReviewApply, DuplicateAcceptedIdsCountOnce) {
  const Issue typo = issue({"paragraph:1", "teh", "the"});
  // The same id accepted twice applies its edit once, instead of refusing or editing twice.
  const Result<ApplyResult> result = review_apply(request({typo}, {typo.id, typo.id}));
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result->applied.size(), 1u);
}

TEST_F(ReviewApply, SourceChangedUnderTheActionIsNeverPublished) {
  const Issue typo = issue({"paragraph:1", "teh", "the"});
  const std::string original = apply_testing::read_file(source_);
  // After the checks, before the bytes the copy is made from are read; and after the edit,
  // before publishing.
  for (const bool late : {false, true}) {
    SCOPED_TRACE(late ? "before publishing" : "before the second read");
    ApplyHooks hooks;
    // Appends one byte, so the source differs from the file that the checks and the snapshot saw.
    auto change = [&] { std::ofstream(source_, std::ios::app) << "x"; };
    (late ? hooks.before_publish : hooks.after_checks) = change;
    const Result<ApplyResult> r = review_apply(request({typo}, {typo.id}), hooks);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, "source_changed_during_apply");
    EXPECT_EQ(r.error().cls, ErrorClass::Refused);
    EXPECT_EQ(r.error().message, "生成副本期间原文件已变化，已拒绝发布结果");
    EXPECT_FALSE(std::filesystem::exists(output_));
    EXPECT_TRUE(apply_testing::leftover_temporaries(dir_.path()).empty());
    // Restores the original bytes so that the next iteration and TearDown's digest check see the
    // fixture again.
    std::ofstream(source_, std::ios::binary | std::ios::trunc) << original;
  }
}

TEST_F(ReviewApply, AnOutputCreatedMeanwhileIsNeverReplaced) {
  const Issue typo = issue({"paragraph:1", "teh", "the"});
  for (const bool as_link : {false, true}) {
    SCOPED_TRACE(as_link ? "a dangling link" : "a file");
    ApplyHooks hooks;
    hooks.before_publish = [&] {
      if (as_link) {
        // A dangling link at the output path: publishing must refuse without writing through it,
        // so the link's target must never appear.
        std::filesystem::create_symlink(dir_ / "nowhere", output_);
      } else {
        std::ofstream(output_) << "someone else's";
      }
    };
    const Result<ApplyResult> r = review_apply(request({typo}, {typo.id}), hooks);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, "output_exists");
    EXPECT_EQ(r.error().message, "输出文件已存在：" + output_);
    EXPECT_TRUE(apply_testing::leftover_temporaries(dir_.path()).empty());
    EXPECT_FALSE(std::filesystem::exists(dir_ / "nowhere"));
    if (!as_link) {
      EXPECT_EQ(apply_testing::read_file(output_), "someone else's");
    }
    // Clears the output path for the next iteration.
    std::filesystem::remove(output_);
  }
}

}  // namespace
}  // namespace tovalen

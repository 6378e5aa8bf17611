// review.apply on files written by real producers, checked through independent readers:
// python-docx and openpyxl read the new texts and values and find every neighbour, style and
// formula unchanged; unzip and xmllint accept the package and every changed part; LibreOffice
// renders the edited slides.
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "package/office_package.h"
#include "review/apply_test_support.h"
#include "review/review_apply.h"

namespace tovalen {
namespace {

using apply_testing::IssueSpec;
using apply_testing::TempDir;

// Each test fills one temporary directory; source_ and output_ are set by apply_all and used by
// the readings that follow it.
class ReviewApplyOffice : public ::testing::Test {
 protected:
  // Applies every issue (all accepted and confirmed) to a copy of `fixture` and checks what
  // holds for every successful run. `skipped` issues are made but not accepted.
  ApplyResult apply_all(const std::string& fixture, const std::vector<IssueSpec>& specs,
                        const std::vector<IssueSpec>& skipped = {}) {
    // The fixture is copied first, so the run edits a private copy and the fixture itself is never
    // touched.
    source_ = apply_testing::copy_fixture(dir_, fixture);
    output_ = dir_ / ("reviewed-" + fixture);
    // The hash is taken before the run, so the check below proves the apply step only read the
    // source.
    const std::string before = apply_testing::file_sha256(source_);
    const ShadowDoc doc = apply_testing::snapshot_of(source_);
    ApplyRequest request;
    // Each spec is accepted and confirmed, so a requiresConfirmation flag never blocks these runs.
    for (const IssueSpec& spec : specs) {
      request.issues.push_back(apply_testing::issue_on(doc, spec));
      request.acceptedIds.push_back(request.issues.back().id);
      request.confirmedIds.insert(request.issues.back().id);
    }
    // Skipped issues are built from the same snapshot, so they are current but not accepted, and
    // the action must only list them as skipped.
    for (const IssueSpec& spec : skipped) request.issues.push_back(apply_testing::issue_on(doc, spec));
    request.input = source_;
    request.output = output_;
    // Default hooks are used, so nothing changes the source between the checks and the publish.
    Result<ApplyResult> result = review_apply(request);
    EXPECT_TRUE(result) << result.error().code << " " << result.error().message;
    if (!result) return ApplyResult{};

    EXPECT_EQ(apply_testing::file_sha256(source_), before) << "the source changed";
    EXPECT_EQ(result->input.sha256, before);
    EXPECT_EQ(result->output.path, output_);
    // The reported output hash must equal a fresh hash of the file on disk.
    EXPECT_EQ(result->output.sha256, apply_testing::file_sha256(output_));
    EXPECT_EQ(result->applied.size(), specs.size());
    EXPECT_EQ(result->skipped.size(), skipped.size());
    // Publishing must leave no temporary file in the directory after a successful run.
    EXPECT_TRUE(apply_testing::leftover_temporaries(dir_.path()).empty());
    expect_sound_package();
    return std::move(result).value();
  }

  // unzip tests the archive; xmllint parses every part that differs from the source's.
  void expect_sound_package() {
    // unzip -tq tests every member of the archive without extracting it, and a non-zero exit fails
    // the test.
    const apply_testing::ToolRun unzip = apply_testing::run_tool({"unzip", "-tq", output_});
    EXPECT_EQ(unzip.exit_code, 0) << unzip.output;
    auto source = read_package_entries(source_);
    auto output = read_package_entries(output_);
    ASSERT_TRUE(source && output);
    // Entries are compared by index, so the copy must keep the source's entry count, names and
    // order.
    ASSERT_EQ(source->size(), output->size());
    int changed = 0;
    for (std::size_t i = 0; i < output->size(); ++i) {
      const PackageEntry& entry = (*output)[i];
      EXPECT_EQ(entry.name, (*source)[i].name);
      // Only parts whose bytes differ are written out and linted; unchanged parts are known to be
      // the source's own.
      if (entry.data == (*source)[i].data) continue;
      ++changed;
      const std::string part = dir_.write("parts/" + std::to_string(i) + ".xml", entry.data);
      const apply_testing::ToolRun lint = apply_testing::run_tool({"xmllint", "--noout", part});
      EXPECT_EQ(lint.exit_code, 0) << entry.name << ": " << lint.output;
    }
    // At least one part must differ, so a run that wrote a plain copy of the source fails.
    EXPECT_GT(changed, 0);
  }

  // Re-inspects a file and returns its unit texts in snapshot order.
  std::vector<std::string> unit_texts(const std::string& path) {
    std::vector<std::string> texts;
    for (const Unit& unit : apply_testing::snapshot_of(path).units) texts.push_back(unit.text);
    return texts;
  }

  TempDir dir_;
  std::string source_;
  std::string output_;
};

TEST_F(ReviewApplyOffice, PythonDocxReadsTheCorrectedParagraphsAndKeepsTheRest) {
  // Two issues in paragraph:2 are applied later span first. The "<" and "&" in paragraph:3 must
  // reach the XML escaped. Paragraph:4 is emptied, and paragraph:9 is made but not accepted.
  const ApplyResult result = apply_all(
      "python-docx.docx",
      {{"paragraph:2", "teh", "the"},
       {"paragraph:2", "quick", "slow"},
       {"paragraph:3", "12%", "15% <est.>"},
       {"paragraph:4", "Remove this sentence.", ""},
       {"paragraph:5", "Repeated", "Edited"},
       {"paragraph:8", "mispelled", "misspelled"}},
      {{"paragraph:9", "Closing", "Opening"}});
  EXPECT_EQ(result.format, "docx");

  json expected = apply_testing::office_reading("docx", source_);
  json& paragraphs = expected["paragraphs"];
  // Index 1 of the reading holds the paragraph that paragraph:2 names in this fixture.
  paragraphs[1]["text"] = "The the slow brown fox jumps.";
  paragraphs[1]["runs"][1]["text"] = "the";  // still the bold run
  paragraphs[1]["runs"][2]["text"] = " slow brown fox jumps.";
  paragraphs[2]["text"] = paragraphs[2]["runs"][0]["text"] = "Revenue grew 15% <est.> & costs stayed <flat>.";
  paragraphs[3]["text"] = "";
  paragraphs[3]["runs"][0]["text"] = "";
  // Only the paragraph named paragraph:5 changes; the later "Repeated line" stays, as the unit
  // list below confirms.
  paragraphs[4]["text"] = paragraphs[4]["runs"][0]["text"] = "Edited line";
  // The paragraph:8 issue lives inside the first table, so the correction is expected in its cell
  // and not in the paragraph list.
  expected["tables"][0][0][1] = "Cell with a misspelled word";
  EXPECT_EQ(apply_testing::office_reading("docx", output_), expected);

  // The emptied paragraph takes no number any more; every other unit reads as corrected.
  EXPECT_EQ(unit_texts(output_),
            (std::vector<std::string>{"季度报告 Quarterly report", "The the slow brown fox jumps.",
                                      "Revenue grew 15% <est.> & costs stayed <flat>.", "Edited line",
                                      "Repeated line", "单元格 甲", "Cell with a misspelled word",
                                      "Closing words stay."}));
}

TEST_F(ReviewApplyOffice, OpenpyxlReadsTheCorrectedCellsAndKeepsStylesAndFormulas) {
  // Two issues share cell C3, so both span edits must land in the same shared string; sheet:2
  // checks a Chinese replacement.
  const ApplyResult result = apply_all("openpyxl.xlsx", {{"sheet:1", "recieve", "receive", "C3"},
                                                         {"sheet:1", "ink", "toner", "C3"},
                                                         {"sheet:2", "说明", "注释", "A1"}});
  EXPECT_EQ(result.format, "xlsx");
  json expected = apply_testing::office_reading("xlsx", source_);
  expected["sheets"][0]["cells"]["C3"]["value"] = "receive the <black> toner";
  expected["sheets"][1]["cells"]["A1"]["value"] = "中文注释文本";
  const json reading = apply_testing::office_reading("xlsx", output_);
  EXPECT_EQ(reading, expected);
  // The neighbours the edit must not touch, spelled out.
  const json& figures = reading["sheets"][0]["cells"];
  // These neighbours are spelled out so that a formula, a number format, bold or italic styling,
  // or a boolean cell lost by the edit fails with a clear message.
  EXPECT_EQ(figures["B4"]["value"], "=SUM(B2:B3)");
  EXPECT_EQ(figures["B3"]["format"], "0.00");
  EXPECT_EQ(figures["A1"]["bold"], true);
  EXPECT_EQ(figures["C3"]["italic"], true);
  EXPECT_EQ(figures["D1"]["value"], true);
}

TEST_F(ReviewApplyOffice, XlsxwriterSharedStringKeepsItsWhiteSpace) {
  // A7's text starts and ends with spaces, which must survive the rewritten shared string; A1
  // holds an "&" that must stay escaped.
  apply_all("xlsxwriter.xlsx", {{"sheet:1", "spaced", "spaced out", "A7"}, {"sheet:2", "budjet", "budget", "A1"}});
  json expected = apply_testing::office_reading("xlsx", source_);
  expected["sheets"][0]["cells"]["A7"]["value"] = "  spaced out  ";
  expected["sheets"][1]["cells"]["A1"]["value"] = "R&D budget";
  EXPECT_EQ(apply_testing::office_reading("xlsx", output_), expected);
}

TEST_F(ReviewApplyOffice, ReorderedSheetsAreEditedWhereTheyAreShown) {
  // Public was dragged in front of Payroll: the first sheet listed is stored as sheet2.xml.
  apply_all("reordered-sheets.xlsx", {{"sheet:1", "teh", "the", "A1"}});
  json expected = apply_testing::office_reading("xlsx", source_);
  ASSERT_EQ(expected["sheets"][0]["name"], "Public");
  expected["sheets"][0]["cells"]["A1"]["value"] = "Notice: the office closes early";
  EXPECT_EQ(apply_testing::office_reading("xlsx", output_), expected);
}

TEST_F(ReviewApplyOffice, PartsFoundThroughRelationshipsAreEditedInPlace) {
  // The sheet is Sheet1.xml at an absolute target, the shared strings are xl/strings/table.xml.
  apply_all("relocated-parts.xlsx", {{"sheet:1", "teh", "the", "A1"}});
  json expected = apply_testing::office_reading("xlsx", source_);
  ASSERT_EQ(expected["sheets"][0]["cells"]["A1"]["value"], "Hello teh world");
  expected["sheets"][0]["cells"]["A1"]["value"] = "Hello the world";
  EXPECT_EQ(apply_testing::office_reading("xlsx", output_), expected);
}

// Each format is checked once with a suggestion holding a character the XML check rejects; the run
// must fail with unsafe_suggestion and write no output file.
TEST_F(ReviewApplyOffice, SuggestionsHoldingCharactersXmlForbidsAreRefusedInEveryFormat) {
  const struct {
    std::string fixture;
    IssueSpec spec;
  } cases[] = {
      {"python-docx.docx", {"paragraph:2", "teh", "the\x01"}},
      {"openpyxl.xlsx", {"sheet:1", "recieve", "rec\x0B" "eive", "C3"}},
      {"libreoffice.pptx", {"slide:1", "veiwer", "view\xEF\xBF\xBF" "er"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string source = apply_testing::copy_fixture(dir_, c.fixture);
    const Issue issue = apply_testing::issue_on(apply_testing::snapshot_of(source), c.spec);
    // A fresh request per case; confirmedIds stays empty, so the issue built here is expected to
    // need no confirmation.
    ApplyRequest request;
    request.issues = {issue};
    request.acceptedIds = {issue.id};
    request.input = source;
    request.output = dir_ / ("reviewed-" + c.fixture);
    const Result<ApplyResult> r = review_apply(request);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, "unsafe_suggestion");
    // The refusal comes during the checks, before publishing, so no output file may exist.
    EXPECT_FALSE(std::filesystem::exists(request.output));
  }
}

// Keeps only each paragraph's "text" field, in reading order.
std::vector<std::string> paragraph_texts(const json& reading) {
  std::vector<std::string> texts;
  for (const json& p : reading["paragraphs"]) texts.push_back(p["text"].get<std::string>());
  return texts;
}

TEST_F(ReviewApplyOffice, LibreOfficeDocumentAndWorkbook) {
  apply_all("libreoffice.docx", {{"paragraph:2", "paragrah", "paragraph"}});
  const json source = apply_testing::office_reading("docx", source_);
  std::vector<std::string> expected = paragraph_texts(source);
  // This fixture's paragraph is found by its text rather than by index, because the order of the
  // LibreOffice-written paragraphs is not fixed here.
  const auto first = std::find(expected.begin(), expected.end(), "First paragrah here.");
  ASSERT_NE(first, expected.end());
  *first = "First paragraph here.";
  const json reading = apply_testing::office_reading("docx", output_);
  EXPECT_EQ(paragraph_texts(reading), expected);
  // The tables must read exactly as in the source.
  EXPECT_EQ(reading["tables"], source["tables"]);

  // A second apply_all in the same test resets source_ and output_ to the workbook's copy in the
  // same directory.
  apply_all("libreoffice.xlsx", {{"sheet:1", "ganma", "gamma", "A3"}});
  json workbook = apply_testing::office_reading("xlsx", source_);
  workbook["sheets"][0]["cells"]["A3"]["value"] = "gamma";
  EXPECT_EQ(apply_testing::office_reading("xlsx", output_), workbook);
}

TEST_F(ReviewApplyOffice, LibreOfficeSlidesOutlineTheNewText) {
  const ApplyResult result =
      apply_all("libreoffice.pptx", {{"slide:1", "veiwer", "viewer"}, {"slide:2", "budjet", "budget"}});
  // PowerPoint files are inspected and edited in the pptx-outline format, which the format check
  // accepts.
  EXPECT_EQ(result.format, "pptx-outline");
  EXPECT_EQ(unit_texts(output_), (std::vector<std::string>{"Roadmap 2024 Ship the viewer", "第二页 R&D budget review"}));
}

TEST_F(ReviewApplyOffice, LibreOfficeRendersTheEditedSlides) {
  // The test is skipped rather than failed where soffice is missing, since rendering needs it.
  if (!apply_testing::on_path("soffice")) GTEST_SKIP() << "soffice is not installed";
  apply_all("libreoffice.pptx", {{"slide:1", "veiwer", "viewer"}, {"slide:2", "budjet", "budget"}});
  // A private UserInstallation profile inside the temporary directory keeps the conversion
  // independent of any user profile.
  const std::string profile = "file://" + (dir_ / "profile");
  const apply_testing::ToolRun convert = apply_testing::run_tool(
      {"soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to", "pdf", "--outdir",
       dir_ / "pdf", output_});
  ASSERT_EQ(convert.exit_code, 0) << convert.output;
  const std::string pdf = dir_ / "pdf/reviewed-libreoffice.pdf";
  // pdftotext writes the extracted text to standard output when the output name is "-".
  const apply_testing::ToolRun text = apply_testing::run_tool({"pdftotext", pdf, "-"});
  ASSERT_EQ(text.exit_code, 0) << text.output;
  EXPECT_NE(text.output.find("Ship the viewer"), std::string::npos) << text.output;
  EXPECT_NE(text.output.find("R&D budget review"), std::string::npos) << text.output;
  // The misspelling must be gone from the rendering, not merely joined by the corrected text.
  EXPECT_EQ(text.output.find("veiwer"), std::string::npos);
}

}  // namespace
}  // namespace tovalen

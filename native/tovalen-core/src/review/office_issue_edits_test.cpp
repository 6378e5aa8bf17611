/*
 * Tests parse_unit_index and apply_issue_edits on small hand-built Word, Excel and PowerPoint
 * packages. The OfficeEdits fixture writes each package to a file in a temporary folder, inspects
 * that file into a ShadowDoc, builds issues against the snapshot and applies them to the in-memory
 * package. It returns either the edited part's text or the first error code, and keeps the full
 * error so that message and class can be checked afterwards. Word cases check paragraph numbering
 * and offsets, Excel cases check inline-string rewrites and refused cells, and PowerPoint cases
 * check slide order.
 */
#include "review/office_issue_edits.h"

#include <gtest/gtest.h>

#include "review/apply_test_support.h"

namespace tovalen {
namespace {

using apply_testing::IssueSpec;
using apply_testing::TempDir;

constexpr std::string_view kWordHead = "<?xml version=\"1.0\"?><w:document xmlns:w=\"urn:w\"><w:body>";
constexpr std::string_view kWordTail = "</w:body></w:document>";

// Wraps a body in the same document head and tail, so each case states only its paragraphs and the
// expected result can be compared as the whole part.
std::string word_xml(std::string_view body) { return std::string(kWordHead) + std::string(body) + std::string(kWordTail); }

// Cells are inserted verbatim, so the quoting, spacing and prefixes a case writes reach the editor
// unchanged.
std::string sheet_xml(std::string_view cells) {
  return "<worksheet xmlns=\"urn:s\"><sheetData><row r=\"1\">" + std::string(cells) + "</row></sheetData></worksheet>";
}

// A one-sheet workbook whose sheet element has no relationship id. The shared-strings part is
// added only for a non-empty `shared`; a t="s" cell holding <v>0</v> then names its first <si>.
Package workbook(std::string_view cells, std::string_view shared = "") {
  Package p = {{"xl/workbook.xml", "<workbook><sheets><sheet name=\"S\"/></sheets></workbook>"},
               {"xl/worksheets/sheet1.xml", sheet_xml(cells)}};
  if (!shared.empty()) p.push_back({"xl/sharedStrings.xml", "<sst>" + std::string(shared) + "</sst>"});
  return p;
}

// An Office package edited the way review.apply edits one: inspected from a file first, so
// that the issues are made as review.check makes them.
class OfficeEdits : public ::testing::Test {
 protected:
  // Goes through a real file so unit ids, texts and offsets come from the same inspection the
  // apply step relies on; a failed write is reported but the test goes on.
  ShadowDoc inspect(const Package& package, const std::string& name) {
    const std::string path = dir_ / name;
    EXPECT_TRUE(write_package(package, path));
    return apply_testing::snapshot_of(path);
  }

  // The edited text of `part`, or the error code of the first failing issue.
  std::string edited(Package package, const std::string& ext, const std::vector<IssueSpec>& specs,
                     const std::string& part) {
    // The package was taken by value, so every call edits its own copy and one case package can be
    // used by several calls.
    const ShadowDoc doc = inspect(package, "doc." + ext);
    std::vector<Issue> edits;
    for (const IssueSpec& spec : specs) edits.push_back(apply_testing::issue_on(doc, spec));
    const Status done = apply_issue_edits(package, doc, edits);
    if (!done) {
      // Kept because the returned string holds only the code; message and class checks read it
      // from here.
      last_error_ = done.error();
      return std::string(done.error().code);
    }
    // Dereferenced without a check: every call that succeeds names a part the package holds.
    return *find_package_entry(package, part);
  }

  TempDir dir_;
  CoreError last_error_;
};

// An expected value of 0 marks a refused id; 0 is never a valid index, so it cannot clash with an
// accepted case.
TEST(ParseUnitIndex, KindColonAndAPositiveNumber) {
  const struct {
    std::string id, kind;
    std::uint64_t expected;  // 0: refused
  } cases[] = {{"paragraph:3", "paragraph", 3}, {"paragraph:+3", "paragraph", 3}, {"slide:12", "slide", 12},
               {"paragraph:0", "paragraph", 0}, {"paragraph:x", "paragraph", 0}, {"paragraph:", "paragraph", 0},
               {"slide:3", "paragraph", 0},     {"paragraph3", "paragraph", 0},  {"paragraph:-1", "paragraph", 0},
               {"sheet:99999999999999999999", "sheet", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // "paragraph:-1" fails because only a leading '+' is stripped, and 99999999999999999999 is
    // larger than 18446744073709551615, so the overflow check in the digit loop refuses it before
    // the value would wrap.
    auto n = parse_unit_index(c.id, c.kind);
    if (c.expected == 0) {
      ASSERT_FALSE(n);
      EXPECT_EQ(n.error().code, "ai_location_invalid");
      // The message repeats the whole id as given, kind and colon included.
      EXPECT_EQ(n.error().message, "位置 ID 无效：" + c.id);
    } else {
      ASSERT_TRUE(n);
      EXPECT_EQ(*n, c.expected);
    }
  }
}

// In "teh cat and teh dog" the second "teh" starts at byte 12; applying that span before the one
// at 0 keeps the earlier offsets valid even when a suggestion changes the length.
TEST_F(OfficeEdits, WordIssuesInOneParagraphLandWhereTheSnapshotPlacedThem) {
  const Package package = {{"word/document.xml", word_xml("<w:p><w:r><w:t>teh cat and teh dog</w:t></w:r></w:p>")}};
  // Later span first, as review.apply sorts them.
  EXPECT_EQ(edited(package, "docx",
                   {{"paragraph:1", "teh", "the", {}, 12}, {"paragraph:1", "teh", "the", {}, 0}},
                   "word/document.xml"),
            word_xml("<w:p><w:r><w:t>the cat and the dog</w:t></w:r></w:p>"));
}

TEST_F(OfficeEdits, WordNumbersParagraphsAsTheSnapshotDoes) {
  // An empty paragraph takes no number; the text box's paragraphs belong to the one holding it.
  const std::string body =
      "<w:p><w:r><w:t>one</w:t></w:r></w:p><w:p/><w:p><w:r><w:t> </w:t></w:r></w:p>"
      "<w:p><w:r><w:t>two</w:t></w:r><w:r><w:txbx><w:p><w:r><w:t>boxed</w:t></w:r></w:p></w:txbx></w:r></w:p>"
      "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>three</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
  const std::string expected =
      "<w:p><w:r><w:t>one</w:t></w:r></w:p><w:p/><w:p><w:r><w:t> </w:t></w:r></w:p>"
      "<w:p><w:r><w:t>two</w:t></w:r><w:r><w:txbx><w:p><w:r><w:t>BOXED</w:t></w:r></w:p></w:txbx></w:r></w:p>"
      "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>3</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
  const Package package = {{"word/document.xml", word_xml(body)}};
  // Counted: "one" is 1, the paragraph holding "two" and the text box is 2, the table cell's
  // "three" is 3; <w:p/> and the paragraph holding only a space are skipped because their trimmed
  // text is empty, and "boxed" is found inside paragraph 2's range.
  EXPECT_EQ(edited(package, "docx", {{"paragraph:2", "boxed", "BOXED"}, {"paragraph:3", "three", "3"}},
                   "word/document.xml"),
            word_xml(expected));
}

TEST_F(OfficeEdits, EmptyingAParagraphDoesNotMoveLaterIssuesOntoTheNextOne) {
  // Counting paragraphs anew after paragraph 1 is emptied would put the edit of paragraph 2
  // into paragraph 3, whose text is the same.
  const std::string body =
      "<w:p><w:r><w:t>Drop me</w:t></w:r></w:p><w:p><w:r><w:t>same</w:t></w:r></w:p>"
      "<w:p><w:r><w:t>same</w:t></w:r></w:p>";
  const std::string expected =
      "<w:p><w:r><w:t></w:t></w:r></w:p><w:p><w:r><w:t>changed</w:t></w:r></w:p>"
      "<w:p><w:r><w:t>same</w:t></w:r></w:p>";
  const Package package = {{"word/document.xml", word_xml(body)}};
  // After the first edit paragraph 1 holds an empty <w:t> and would no longer count, but the
  // numbering was fixed before any edit, so paragraph:2 still maps to the second <w:p>.
  EXPECT_EQ(edited(package, "docx", {{"paragraph:1", "Drop me", ""}, {"paragraph:2", "same", "changed"}},
                   "word/document.xml"),
            word_xml(expected));
}

// Two refusals: a unit number past the counted paragraphs, and a span that crosses from one run
// into the next.
TEST_F(OfficeEdits, WordRefusals) {
  const Package package = {{"word/document.xml", word_xml("<w:p><w:r><w:t>Hel</w:t></w:r><w:r><w:t>lo</w:t></w:r></w:p>")}};
  const ShadowDoc doc = inspect(package, "refusals.docx");
  Issue beyond = apply_testing::issue_on(doc, {"paragraph:1", "Hel", "J"});
  // The issue is built on a real paragraph and only then pointed elsewhere; with one counted
  // paragraph, 9 is past the end and gives stale_issue of class Refused.
  beyond.location.unitId = "paragraph:9";
  Package copy = package;
  auto r = apply_issue_edits(copy, doc, {beyond});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, "stale_issue");
  EXPECT_EQ(r.error().cls, ErrorClass::Refused);
  EXPECT_EQ(r.error().message, "找不到 paragraph:9");

  // "Hello" is split over the runs "Hel" and "lo", so replacing it would change two text nodes and
  // is refused.
  EXPECT_EQ(edited(package, "docx", {{"paragraph:1", "Hello", "Howdy"}}, "word/document.xml"),
            "cross_run_edit_requires_manual_confirmation");
}

TEST_F(OfficeEdits, ExcelReplacesOnlyTheSpanAndKeepsTheRestOfTheCell) {
  // A1 reads shared string 0 and B1 shared string 1. The edited cell keeps s="2", changes t to
  // inlineStr and holds its text in <is><t xml:space="preserve">, with &lt;black&gt; written back
  // escaped; B1 is left as it was.
  const Package package = workbook(
      "<c r=\"A1\" s=\"2\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>",
      "<si><t>recieve the &lt;black&gt; ink</t></si><si><t xml:space=\"preserve\">  spaced  </t></si>");
  // Two issues in one cell, later span first: both land, the text between them stays.
  EXPECT_EQ(edited(package, "xlsx",
                   {{"sheet:1", "ink", "toner", "A1"}, {"sheet:1", "recieve", "receive", "A1"}},
                   "xl/worksheets/sheet1.xml"),
            sheet_xml("<c r=\"A1\" s=\"2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">receive the &lt;black&gt; "
                      "toner</t></is></c><c r=\"B1\" t=\"s\"><v>1</v></c>"));
  // A shared string is shown trimmed; the white space around it stays in the cell.
  EXPECT_EQ(edited(package, "xlsx", {{"sheet:1", "spaced", "spaced out", "B1"}}, "xl/worksheets/sheet1.xml"),
            sheet_xml("<c r=\"A1\" s=\"2\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"inlineStr\"><is><t "
                      "xml:space=\"preserve\">  spaced out  </t></is></c>"));
}

// Whatever quoting, spacing or position the old t attribute had, the rewritten cell ends with
// exactly one t="inlineStr" placed after its other attributes, and style attributes stay.
TEST_F(OfficeEdits, ExcelCellsBecomeInlineStringsWithOneTypeAttribute) {
  const struct {
    std::string name, cells, cell, original, suggestion, expected;
  } cases[] = {
      {"single-quoted type", "<c r='A1' t='s' s='1'><v>0</v></c>", "A1", "word", "Word",
       "<c r='A1' s='1' t=\"inlineStr\"><is><t xml:space=\"preserve\">Word</t></is></c>"},
      {"type after a line break", "<c r=\"A1\"\n t = \"s\"><v>0</v></c>", "A1", "word", "Word",
       "<c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">Word</t></is></c>"},
      {"a number becomes text", "<c r=\"A1\" s=\"4\"><v>12</v></c>", "A1", "12", "13",
       "<c r=\"A1\" s=\"4\" t=\"inlineStr\"><is><t xml:space=\"preserve\">13</t></is></c>"},
      {"an inline string keeps its other runs' text", "<c r=\"A1\" t=\"inlineStr\"><is><r><t>Hel</t></r><r><t>lo "
       "wrld</t></r></is></c>", "A1", "wrld", "world",
       "<c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">Hello world</t></is></c>"},
      {"a cell beside an array formula's area",
       "<c r=\"A1\"><f t=\"array\" ref=\"A1:A2\">1</f><v>1</v></c><c r=\"B2\" t=\"s\"><v>0</v></c>", "B2",
       "word", "Word",
       "<c r=\"A1\"><f t=\"array\" ref=\"A1:A2\">1</f><v>1</v></c><c r=\"B2\" t=\"inlineStr\"><is><t "
       "xml:space=\"preserve\">Word</t></is></c>"},
      {"a prefixed cell keeps its prefix", "<x:c r=\"A1\" t=\"s\"><x:v>0</x:v></x:c>", "A1", "word", "a&b",
       "<x:c r=\"A1\" t=\"inlineStr\"><x:is><x:t xml:space=\"preserve\">a&amp;b</x:t></x:is></x:c>"},
  };
  // Each workbook holds the one shared string "word" at index 0, so t="s" cells with <v>0</v> read
  // as "word". The cases also show a number turned into text, the runs of an inline string joined
  // into one <t>, a prefix kept on c, is and t, and & escaped as &amp;.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(edited(workbook(c.cells, "<si><t>word</t></si>"), "xlsx", {{"sheet:1", c.original, c.suggestion, c.cell}},
                     "xl/worksheets/sheet1.xml"),
              sheet_xml(c.expected));
  }
}

// Every case is refused with class Refused: a cell with its own formula, a cell inside an array,
// data-table or shared formula's area, and a reference that two cells share.
TEST_F(OfficeEdits, ExcelRefusals) {
  const struct {
    std::string name, cells, cell, original, code, message;
  } cases[] = {
      {"formula cell", "<c r=\"A1\"><f>B1*2</f><v>10</v></c>", "A1", "10",
       "formula_edit_requires_manual_confirmation", "单元格 A1 包含公式，为保护公式不允许自动替换；请手动确认。"},
      {"text holding :f counts as a formula", "<c r=\"A1\" t=\"inlineStr\"><is><t>ratio:fixed</t></is></c>", "A1",
       "ratio", "formula_edit_requires_manual_confirmation",
       "单元格 A1 包含公式，为保护公式不允许自动替换；请手动确认。"},
      {"two cells with one reference", "<c r=\"A1\"><v>1</v></c><c r=\"A1\"><v>2</v></c>", "A1", "2",
       "ambiguous_cell", "工作表中出现多个 A1 单元格"},
      // Excel fills these cells from a formula held by another cell and fills them again.
      {"cell inside an array formula's area",
       "<c r=\"A1\"><f t=\"array\" ref=\"A1:A3\">B1:B3*2</f><v>2</v></c><c r=\"A2\"><v>4</v></c>", "A2", "4",
       "formula_edit_requires_manual_confirmation", "单元格 A2 包含公式，为保护公式不允许自动替换；请手动确认。"},
      {"cell inside a data table's area",
       "<c r=\"B2\"><f t=\"dataTable\" ref=\"B2:C4\" dt2D=\"1\" dtr=\"0\" r1=\"A1\" r2=\"A2\"/><v>1</v></c>"
       "<c r=\"C4\"><v>9</v></c>",
       "C4", "9", "formula_edit_requires_manual_confirmation",
       "单元格 C4 包含公式，为保护公式不允许自动替换；请手动确认。"},
      {"cell inside a prefixed array formula's area written last to first",
       "<x:c r=\"AA10\"><x:f t=\"array\" ref=\"AB11:AA10\">7</x:f><x:v>7</x:v></x:c><x:c r=\"AB11\"><x:v>42</x:v></x:c>",
       "AB11", "42", "formula_edit_requires_manual_confirmation",
       "单元格 AB11 包含公式，为保护公式不允许自动替换；请手动确认。"},
      {"member of a shared formula",
       "<c r=\"A1\"><f t=\"shared\" ref=\"A1:A2\" si=\"0\">B1*2</f><v>2</v></c><c r=\"A2\"><f t=\"shared\" "
       "si=\"0\"/><v>4</v></c>",
       "A2", "4", "formula_edit_requires_manual_confirmation",
       "单元格 A2 包含公式，为保护公式不允许自动替换；请手动确认。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without shared strings, each cell's text comes from its value, formula result or inline
    // string.
    EXPECT_EQ(edited(workbook(c.cells), "xlsx", {{"sheet:1", c.original, "x", c.cell}}, "xl/worksheets/sheet1.xml"),
              c.code);
    EXPECT_EQ(last_error_.message, c.message);
    EXPECT_EQ(last_error_.cls, ErrorClass::Refused);
  }
}

// The snapshot's sheet text is "A1=10\nA12=7", so the value "10" of A1 sits at bytes 3 to 5, after
// "A1=".
TEST_F(OfficeEdits, ExcelIssuesMustNameTheirCellAndStayInItsValue) {
  const Package package = workbook("<c r=\"A1\"><v>10</v></c><c r=\"A12\"><v>7</v></c>");
  const ShadowDoc doc = inspect(package, "cells.xlsx");  // "A1=10\nA12=7"
  const Issue good = apply_testing::issue_on(doc, {"sheet:1", "10", "11", "A1"});
  const struct {
    std::string name;
    std::optional<std::string> cell;
    std::uint64_t start, end;
    std::string original, code, message;
  } cases[] = {
      {"no cell", std::nullopt, 3, 5, "10", "ai_location_invalid", "Excel 问题缺少 cell"},
      {"cell of another line", "A12", 3, 5, "10", "ai_location_invalid", "Excel 定位 A12 与原文所在行不一致"},
      {"span over the reference", "A1", 0, 3, "A1=", "ai_location_invalid", "Excel 定位 A1 与原文所在行不一致"},
      {"cell gone from the sheet", "B9", 3, 5, "10", "ai_location_invalid", "Excel 定位 B9 与原文所在行不一致"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the valid issue and changes only cell, span and original, so the
    // changed fields alone cause the refusal: no cell at all, A12 named on A1's line, a span
    // covering "A1=" instead of the value, and a cell the line does not name.
    Issue issue = good;
    issue.location.cell = c.cell;
    issue.location.startUtf8 = c.start;
    issue.location.endUtf8 = c.end;
    issue.original = c.original;
    Package copy = package;
    auto r = apply_issue_edits(copy, doc, {issue});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, c.code);
    EXPECT_EQ(r.error().message, c.message);
  }

  // The line names a cell the sheet no longer holds under that reference.
  Package renamed = package;
  // The sheet now holds B1 where the snapshot showed A1=10; cell and span still agree with the
  // snapshot, so the refusal comes from looking the cell up in the sheet, as stale_issue.
  package_set_entry(renamed, "xl/worksheets/sheet1.xml", sheet_xml("<c r=\"B1\"><v>10</v></c>"));
  auto r = apply_issue_edits(renamed, doc, {good});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, "stale_issue");
  EXPECT_EQ(r.error().message, "找不到 Excel 单元格 A1");
}

TEST_F(OfficeEdits, ExcelEditsThePartTheWorkbookRelationshipNames) {
  // The second sheet element is listed first and stored as sheet2.xml.
  Package package = {
      {"xl/workbook.xml", "<workbook xmlns:r=\"r\"><sheets><sheet name=\"Public\" r:id=\"rId2\"/>"
                          "<sheet name=\"Payroll\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
                                     "<Relationship Id=\"rId2\" Target=\"/xl/worksheets/sheet2.xml\"/></Relationships>"},
      {"xl/worksheets/sheet1.xml", sheet_xml("<c r=\"A1\"><v>100</v></c>")},
      {"xl/worksheets/sheet2.xml", sheet_xml("<c r=\"A1\"><v>100</v></c>")}};
  // sheet:1 is the first sheet element, "Public", whose rId2 targets the absolute
  // /xl/worksheets/sheet2.xml; the second call checks that sheet1.xml, reached through rId1, is
  // left unchanged.
  EXPECT_EQ(edited(package, "xlsx", {{"sheet:1", "100", "200", "A1"}}, "xl/worksheets/sheet2.xml"),
            sheet_xml("<c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">200</t></is></c>"));
  EXPECT_EQ(edited(package, "xlsx", {{"sheet:1", "100", "200", "A1"}}, "xl/worksheets/sheet1.xml"),
            sheet_xml("<c r=\"A1\"><v>100</v></c>"));
}

TEST_F(OfficeEdits, RewrittenPartsHoldOnlyCharactersXmlAllows) {
  // The sources refer to characters no reader accepts; the snapshot decodes them all the same.
  const auto slide = [](std::string_view text) { return "<p:sld><p:sp><a:t>" + std::string(text) + "</a:t></p:sp></p:sld>"; };
  const struct {
    std::string name, ext;
    Package package;
    IssueSpec spec;
    std::string part, message;
  } cases[] = {
      {"Excel, the edited cell", "xlsx", workbook("<c r=\"A1\" t=\"inlineStr\"><is><t>teh&#11;</t></is></c>"),
       {"sheet:1", "teh", "the", "A1"}, "xl/worksheets/sheet1.xml",
       "生成的 Office 副本无法重新解析：部件 xl/worksheets/sheet1.xml 含有 XML 不允许的字符 U+000B"},
      {"Excel, another cell", "xlsx",
       workbook("<c r=\"A1\"><v>10</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>&#xFFFE;</t></is></c>"),
       {"sheet:1", "10", "11", "A1"}, "xl/worksheets/sheet1.xml",
       "生成的 Office 副本无法重新解析：部件 xl/worksheets/sheet1.xml 含有 XML 不允许的字符 &#xFFFE;"},
      {"PowerPoint, the edited node", "pptx", Package{{"ppt/slides/slide1.xml", slide("teh&#x0001;")}},
       {"slide:1", "teh", "the"}, "ppt/slides/slide1.xml",
       "生成的 Office 副本无法重新解析：部件 ppt/slides/slide1.xml 含有 XML 不允许的字符 U+0001"},
  };
  // The sources hold &#11;, &#xFFFE; and &#x0001;. In the edited node the decoded character is
  // written back literally and reported as U+000B or U+0001; in the second case only A1 is edited,
  // yet B1's untouched reference is reported as written, because the whole rewritten part is
  // checked.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(edited(c.package, c.ext, {c.spec}, c.part), "generated_file_invalid");
    // Internal, unlike the refusals above: the issue itself was valid.
    EXPECT_EQ(last_error_.cls, ErrorClass::Internal);
    EXPECT_EQ(last_error_.message, c.message);
  }
}

// slide10.xml is stored before slide2.xml, yet slide:1 is slide2 because slides are ordered by the
// number in the part name; the .rels entry is not a slide, so the snapshot has two units.
TEST_F(OfficeEdits, PowerPointEditsTheSlideTheOutlineNumbers) {
  const auto slide = [](std::string_view a, std::string_view b) {
    return "<p:sld><p:sp><a:t>" + std::string(a) + "</a:t></p:sp><p:sp><a:t>" + std::string(b) + "</a:t></p:sp></p:sld>";
  };
  const Package package = {{"ppt/slides/slide10.xml", slide("Ten", "later")},
                           {"ppt/slides/slide2.xml", slide("Two", "sooner")},
                           {"ppt/slides/_rels/slide2.xml.rels", "<Relationships/>"}};
  Package edited_package = package;
  const ShadowDoc doc = inspect(package, "deck.pptx");
  ASSERT_EQ(doc.units.size(), 2u);
  const std::vector<Issue> edits = {apply_testing::issue_on(doc, {"slide:2", "later", "last"}),
                                    apply_testing::issue_on(doc, {"slide:1", "sooner", "first"})};
  // Sorted as review.apply sorts them: by unit id.
  ASSERT_TRUE(apply_issue_edits(edited_package, doc, {edits[1], edits[0]}));
  EXPECT_EQ(*find_package_entry(edited_package, "ppt/slides/slide2.xml"), slide("Two", "first"));
  EXPECT_EQ(*find_package_entry(edited_package, "ppt/slides/slide10.xml"), slide("Ten", "last"));

  // "Two sooner" spans both text nodes of slide 1, so it is refused as a cross-run edit.
  EXPECT_EQ(edited(package, "pptx", {{"slide:1", "Two sooner", "x"}}, "ppt/slides/slide2.xml"),
            "cross_run_edit_requires_manual_confirmation");
  Issue beyond = edits[0];
  beyond.location.unitId = "slide:3";
  Package copy = package;
  auto r = apply_issue_edits(copy, doc, {beyond});
  ASSERT_FALSE(r);
  // With two slides slide:3 is past the end; unlike Word's, this message names no unit id.
  EXPECT_EQ(r.error().message, "找不到目标幻灯片");
}

}  // namespace
}  // namespace tovalen

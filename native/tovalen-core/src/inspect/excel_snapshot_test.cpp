#include "inspect/excel_snapshot.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "inspect/inspect_document.h"
#include "inspect/office_snapshot_test_support.h"
#include "lib/json_text.h"
#include "lib/sha256.h"
#include "package/office_package.h"
#include "testing/temp_dir.h"

namespace tovalen {
namespace {

using testing::office_fixture;

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  std::size_t pos = 0;
  while (true) {
    const std::size_t nl = text.find('\n', pos);
    lines.push_back(text.substr(pos, nl - pos));
    if (nl == std::string::npos) return lines;
    pos = nl + 1;
  }
}

TEST(ExcelSnapshot, OneUnitPerWorkbookSheetWithItsCellLines) {
  auto doc = inspect_document(office_fixture("cells.xlsx"));
  ASSERT_TRUE(doc) << doc.error().message;
  EXPECT_EQ(doc->format, "xlsx");
  EXPECT_EQ(doc->shadow.granularity, "sheet");
  EXPECT_EQ(doc->summary, json({{"sheets", 3}}));
  ASSERT_EQ(doc->units.size(), 3u);

  const Unit& data = doc->units[0];
  EXPECT_EQ(data.id, "sheet:1");
  EXPECT_EQ(data.kind, "sheet");
  EXPECT_EQ(data.label, "工作表 Data");
  EXPECT_FALSE(data.note.has_value());
  EXPECT_EQ(data.textSha256, sha256_hex(data.text));
  EXPECT_EQ(split_lines(data.text), (std::vector<std::string>{
                                        "A1=Alpha",      // index 2 counts both empty si before it
                                        "B1=Hello",      // rich-text runs joined
                                        "C1=7",          // index beyond the table
                                        "D1=x",          // not a number
                                        "E1=R&D 数据",   // " +4 " read as index 4
                                        "G1=padded",     // F1 is the empty string: no line
                                        "A2=3.14",
                                        "B2=1",
                                        "C2=#DIV/0!",
                                        "D2=Hello",      // inline string runs
                                        "E2=ab [公式:CONCAT(\"a\",\"b\")]",
                                        "A3= [公式:SUM(A2:A2)]",  // formula without cached value
                                        "?=5",           // cell without a reference
                                        "C5=10 [公式:A5*2]",
                                        "C6=12",         // shared formula's dependent cell
                                    }));

  EXPECT_EQ(doc->units[1].label, "工作表 Summary & Notes");
  EXPECT_EQ(doc->units[1].text, "");
  EXPECT_FALSE(doc->units[1].note.has_value());

  EXPECT_EQ(doc->units[2].id, "sheet:3");
  EXPECT_EQ(doc->units[2].label, "工作表 Sheet 3");
  EXPECT_EQ(doc->units[2].text, "");
  EXPECT_EQ(doc->units[2].note, "未找到工作表 XML：xl/worksheets/sheet3.xml");
}

TEST(ExcelSnapshot, EachSheetShowsThePartItsRelationshipNames) {
  // Public was dragged in front of Payroll: it is listed first and stored as sheet2.xml.
  auto reordered = inspect_document(office_fixture("reordered-sheets.xlsx"));
  ASSERT_TRUE(reordered) << reordered.error().message;
  ASSERT_EQ(reordered->units.size(), 2u);
  EXPECT_EQ(reordered->units[0].id, "sheet:1");
  EXPECT_EQ(reordered->units[0].label, "工作表 Public");
  EXPECT_EQ(reordered->units[0].text, "A1=Opening hours");
  EXPECT_EQ(reordered->units[1].id, "sheet:2");
  EXPECT_EQ(reordered->units[1].label, "工作表 Payroll");
  EXPECT_EQ(reordered->units[1].text, "A1=Salaries");

  // A sheet that names no part, or a part the package lacks, is shown empty with a note; one
  // without an id is read by its position, as in a workbook without relationships.
  testing::TempDir dir;
  const std::string path = dir / "unresolved.xlsx";
  const std::string sheet = "<worksheet><sheetData><row><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>";
  ASSERT_TRUE(write_package(
      {{"xl/workbook.xml", "<workbook xmlns:r=\"r\"><sheets><sheet name=\"Orphan\" r:id=\"rId7\"/>"
                           "<sheet name=\"Outside\" r:id=\"rId2\"/><sheet name=\"Gone\" r:id=\"rId3\"/>"
                           "<sheet name=\"Fine\" r:id=\"rId1\"/><sheet name=\"NoId\"/></sheets></workbook>"},
       {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
                                      "<Relationship Id=\"rId2\" Target=\"../../xl/worksheets/sheet1.xml\"/>"
                                      "<Relationship Id=\"rId3\" Target=\"worksheets/sheet3.xml\"/></Relationships>"},
       {"xl/worksheets/sheet1.xml", sheet},
       {"../../xl/worksheets/sheet1.xml", sheet}},
      path));
  auto unresolved = inspect_document(path);
  ASSERT_TRUE(unresolved) << unresolved.error().message;
  ASSERT_EQ(unresolved->units.size(), 5u);
  const std::optional<std::string> notes[] = {"未找到工作表 XML：rId7", "未找到工作表 XML：../../xl/worksheets/sheet1.xml",
                                              "未找到工作表 XML：xl/worksheets/sheet3.xml", std::nullopt,
                                              "未找到工作表 XML：xl/worksheets/sheet5.xml"};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(unresolved->units[i].note, notes[i]) << i;
    EXPECT_EQ(unresolved->units[i].text, notes[i] ? "" : "A1=1") << i;
  }
}

// The table's texts are seen in the shared-texts part while the sheets are read: a sheet that
// names that part as its own leaves it to the sheets after it.
TEST(ExcelSnapshot, ASheetNamingTheSharedTextsPartLeavesTheTableToTheOthers) {
  testing::TempDir dir;
  const std::string path = dir / "sheet-is-table.xlsx";
  ASSERT_TRUE(write_package(
      {{"xl/workbook.xml", "<workbook xmlns:r=\"r\"><sheets><sheet name=\"Texts\" r:id=\"rId1\"/>"
                           "<sheet name=\"Data\" r:id=\"rId2\"/></sheets></workbook>"},
       {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"rId1\" Target=\"sharedStrings.xml\"/>"
                                      "<Relationship Id=\"rId2\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
       {"xl/sharedStrings.xml", "<sst><si><t>a text as it stands</t></si><si><t>R&amp;D</t></si></sst>"},
       {"xl/worksheets/sheet1.xml",
        "<worksheet><sheetData><row><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
        "</sheetData></worksheet>"}},
      path));
  auto doc = inspect_document(path);
  ASSERT_TRUE(doc) << doc.error().message;
  EXPECT_EQ(testing::texts_of(*doc), (testing::Texts{"", "A1=a text as it stands\nB1=R&D"}));
}

TEST(ExcelSnapshot, ReadsWhatRealWorkbooksHold) {
  struct Case {
    std::string file;
    std::vector<std::string> labels;
    std::vector<std::string> texts;
  } cases[] = {
      // Shared strings under another name, the sheet at an absolute target: before, A1=0.
      {"shared-strings-elsewhere.xlsx", {"工作表 Data"}, {"A1=Hello\nB1=World"}},
      // The workbook where only _rels/.rels says; its targets start from its own folder.
      {"workbook-elsewhere.xlsx", {"工作表 First", "工作表 Second"}, {"A1=from the table", "A1=2"}},
      // The reading of a phonetic guide is no part of the value (not 株式会社カブシキカイシャ).
      {"phonetic-guide.xlsx", {"工作表 Data"}, {"A1=株式会社\nB1=東京"}},
      // Three of the four cells are written as CDATA, taken as they stand.
      {"cdata-cells.xlsx", {"工作表 Data"}, {"A1=R&D\nB1=a < b & c\nC1=42\nD1=7"}},
      // CR LF and a lone CR read as line feeds; a reference to a carriage return stays one.
      {"line-ends.xlsx", {"工作表 Data"}, {"A1=first\nsecond\nB1=up\ndown\rkept"}},
  };
  for (const Case& c : cases) {
    auto doc = inspect_document(office_fixture(c.file));
    ASSERT_TRUE(doc) << c.file << ": " << doc.error().message;
    std::vector<std::string> labels;
    for (const Unit& unit : doc->units) {
      labels.push_back(unit.label);
      EXPECT_FALSE(unit.note.has_value()) << c.file << ": " << *unit.note;
    }
    EXPECT_EQ(labels, c.labels) << c.file;
    EXPECT_EQ(testing::texts_of(*doc), c.texts) << c.file;
  }
}

TEST(ExcelSnapshot, CellWalkRules) {
  const std::vector<std::string_view> shared{"zero", "one"};
  struct Case {
    std::string name;
    std::string cells;
    std::string text;
  } cases[] = {
      {"value and formula elements outside a cell change nothing",
       "<v>9</v><f>X</f><c r=\"A1\"><v>1</v></c>", "A1=1"},
      {"several text pieces of one element are joined",
       "<c r=\"A1\" t=\"str\"><v>a<!-- c -->b</v></c>", "A1=ab"},
      {"a shared index is trimmed, a plain value is not", "<c r=\"A1\" t=\"s\"><v> 1 </v></c><c r=\"B1\"><v> 2 </v></c>",
       "A1=one\nB1= 2 "},
      {"a signed or overlong index stays as stored",
       "<c r=\"A1\" t=\"s\"><v>-0</v></c><c r=\"B1\" t=\"s\"><v>++1</v></c>"
       "<c r=\"C1\" t=\"s\"><v>99999999999999999999999</v></c>",
       "A1=-0\nB1=++1\nC1=99999999999999999999999"},
      {"a cell written as an empty element gives no line", "<c r=\"A1\" t=\"s\"/><c r=\"B1\"><v>2</v></c>", "B1=2"},
      {"attributes in any order, references decoded",
       "<c t=\"inlineStr\" s=\"1\" r=\"A&#49;\"><is><t>x</t></is></c>", "A1=x"},
      {"one branch of alternate content",
       "<mc:AlternateContent><mc:Choice Requires=\"x\"><c r=\"A1\"><v>1</v></c></mc:Choice>"
       "<mc:Fallback><c r=\"A1\"><v>1</v></c></mc:Fallback></mc:AlternateContent>",
       "A1=1"},
      {"no cells, no text", "", ""},
  };
  for (const Case& c : cases) {
    auto text = sheet_cell_lines("<worksheet><sheetData>" + c.cells + "</sheetData></worksheet>", shared);
    ASSERT_TRUE(text) << c.name << ": " << text.error().message;
    EXPECT_EQ(*text, c.text) << c.name;
  }
}

// The lines are made once at their size, however far the shared texts take them beyond the
// part (grown step by step, a sheet of 64 MB of texts cost about twice that on its way), and
// each is charged to the budget as before: its bytes and its line feed.
TEST(ExcelSnapshot, SheetLinesAreMadeAtTheirSize) {
  const std::string long_text(3000, 'x');
  const std::vector<std::string_view> shared{long_text, "短"};
  std::string cells;
  std::string expected;
  for (int row = 1; row <= 40; ++row) {
    const std::string ref = "A" + std::to_string(row);
    cells += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(row % 2) + "</v>" + (row == 7 ? "<f>B1</f>" : "") + "</c>";
    cells += "<c r=\"B" + std::to_string(row) + "\"/>";
    expected += (row == 1 ? "" : "\n") + ref + "=" + std::string(shared[row % 2]) + (row == 7 ? " [公式:B1]" : "");
  }
  MemoryBudget budget(std::uint64_t{1} << 30, input_error("test_budget_spent", "spent"));
  auto text = sheet_cell_lines("<worksheet><sheetData>" + cells + "</sheetData></worksheet>", shared, &budget);
  ASSERT_TRUE(text) << text.error().message;
  EXPECT_EQ(*text, expected);
  EXPECT_EQ(text->capacity(), text->size());
  EXPECT_EQ(budget.used(), expected.size() + 1);

  // A budget short of the lines refuses them.
  MemoryBudget short_budget(expected.size(), input_error("test_budget_spent", "spent"));
  auto refused = sheet_cell_lines("<worksheet><sheetData>" + cells + "</sheetData></worksheet>", shared, &short_budget);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "test_budget_spent");
}

TEST(ExcelSnapshot, WorkbooksWithoutSharedStringsOrSheets) {
  auto plain = inspect_document(office_fixture("no-shared-strings.xlsx"));
  ASSERT_TRUE(plain) << plain.error().message;
  ASSERT_EQ(plain->units.size(), 1u);
  EXPECT_EQ(plain->units[0].text, "A1=0");

  auto none = inspect_document(office_fixture("no-sheets.xlsx"));
  ASSERT_TRUE(none) << none.error().message;
  EXPECT_TRUE(none->units.empty());
  EXPECT_EQ(none->summary, json({{"sheets", 0}}));
}

TEST(ExcelSnapshot, BadPackagesAndPartsGiveTheirClassedErrorAndNoSnapshot) {
  testing::TempDir dir;
  struct Case {
    std::string path;
    std::string code;
    ErrorClass cls;
    std::string message;
  } cases[] = {
      {dir.write("text.xlsx", "Name,Count\n"), "bad_archive", ErrorClass::Input, ""},
      {office_fixture("missing-workbook.xlsx"), "missing_ooxml_part", ErrorClass::Input, "缺少 OOXML 部件：xl/workbook.xml"},
      {office_fixture("bad-sheet-attribute.xlsx"), "bad_xml_attribute", ErrorClass::Internal, ""},
      {office_fixture("bad-cell-attribute.xlsx"), "bad_xml_attribute", ErrorClass::Internal, ""},
      {office_fixture("undefined-entity-sheet.xlsx"), "bad_xml", ErrorClass::Internal,
       "XML 解析失败：未定义的实体引用 &nbsp;"},
      {office_fixture("unclosed-shared-strings.xlsx"), "bad_xml", ErrorClass::Internal, ""},
      // A part that is not UTF-8 would otherwise show as an empty sheet, or as bare indexes.
      {office_fixture("latin1-sheet.xlsx"), "bad_encoding", ErrorClass::Internal,
       "部件 xl/worksheets/sheet1.xml 不是合法 UTF-8"},
      {office_fixture("latin1-shared-strings.xlsx"), "bad_encoding", ErrorClass::Internal,
       "部件 xl/sharedStrings.xml 不是合法 UTF-8"},
  };
  for (const Case& c : cases) {
    auto doc = inspect_document(c.path);
    ASSERT_FALSE(doc) << c.path;
    EXPECT_EQ(doc.error().code, c.code) << c.path << ": " << doc.error().message;
    EXPECT_EQ(doc.error().cls, c.cls) << c.path;
    if (!c.message.empty()) {
      EXPECT_EQ(doc.error().message, c.message) << c.path;
    }
  }
}

// Compares one snapshot line with a cell as openpyxl reads it: the value as stored (numbers
// compared as numbers, booleans as 0 and 1), then the formula when there is one.
void expect_cell_line(std::string line, const json& cell, const std::string& where) {
  const std::string ref = cell.at("ref").get<std::string>();
  ASSERT_TRUE(line.starts_with(ref + "=")) << where << ": " << line;
  line.erase(0, ref.size() + 1);
  if (!cell.at("formula").is_null()) {
    const std::string tail = " [公式:" + cell.at("formula").get<std::string>() + "]";
    ASSERT_TRUE(line.ends_with(tail)) << where << ": " << line;
    line.erase(line.size() - tail.size());
  }
  const json& value = cell.at("value");
  if (value.is_null()) {
    EXPECT_EQ(line, "") << where;
  } else if (value.is_boolean()) {
    EXPECT_EQ(line, value.get<bool>() ? "1" : "0") << where;
  } else if (value.is_number()) {
    EXPECT_DOUBLE_EQ(std::strtod(line.c_str(), nullptr), value.get<double>()) << where << ": " << line;
  } else {
    // Shared strings are trimmed like every other text of a snapshot.
    std::string text = value.get<std::string>();
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    EXPECT_EQ(line, text) << where;
  }
}

TEST(ExcelSnapshot, AgreesWithWhatOpenpyxlReadsFromRealProducers) {
  for (const std::string file : {"producer-openpyxl.xlsx", "producer-xlsxwriter.xlsx", "producer-libreoffice.xlsx",
                                 // parts found only through relationships, phonetic guides, CDATA
                                 "shared-strings-elsewhere.xlsx", "workbook-elsewhere.xlsx", "phonetic-guide.xlsx",
                                 "cdata-cells.xlsx"}) {
    auto expected = parse_json(testing::read_file(office_fixture(file + ".expected.json")));
    ASSERT_TRUE(expected) << file;
    auto doc = inspect_document(office_fixture(file));
    ASSERT_TRUE(doc) << file << ": " << doc.error().message;
    const json& sheets = expected->at("sheets");
    ASSERT_EQ(doc->units.size(), sheets.size()) << file;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
      const Unit& unit = doc->units[i];
      EXPECT_EQ(unit.label, "工作表 " + sheets[i].at("name").get<std::string>()) << file;
      const std::vector<std::string> lines = split_lines(unit.text);
      const json& cells = sheets[i].at("cells");
      ASSERT_EQ(lines.size(), cells.size()) << file << " " << unit.id << ":\n" << unit.text;
      for (std::size_t k = 0; k < lines.size(); ++k) expect_cell_line(lines[k], cells[k], file + " " + unit.id);
    }
  }
}

}  // namespace
}  // namespace tovalen

/*
 * Tests check relationship_target_part against a table of targets, then run read_workbook_parts
 * over small in-memory packages given as entry names with their text. Each table row runs under
 * SCOPED_TRACE with its name, so a failing row is identified in the output. workbook_package and
 * relationships_part wrap fragments in their root elements, so a case spells out only its sheet or
 * Relationship elements. Failure cases compare only the error code.
 */
#include "inspect/workbook_parts.h"

#include <gtest/gtest.h>

namespace tovalen {
namespace {

// The source part in the table is xl/workbook.xml, so relative targets start from the xl folder.
// Tracing "worksheets/../../data/sheet.xml": [xl], then [xl, worksheets], then [xl], then [], then
// [data, sheet.xml], giving data/sheet.xml.
TEST(RelationshipTargetPart, RelativeToTheSourceFolderOrThePackageRoot) {
  const struct {
    std::string target;
    std::optional<std::string> part;
  } cases[] = {
      {"worksheets/sheet2.xml", "xl/worksheets/sheet2.xml"},
      {"/xl/worksheets/sheet2.xml", "xl/worksheets/sheet2.xml"},
      {"./worksheets/./sheet2.xml", "xl/worksheets/sheet2.xml"},
      {"../xl/worksheets/sheet2.xml", "xl/worksheets/sheet2.xml"},
      {"worksheets/../../data/sheet.xml", "data/sheet.xml"},
      {"/sheet.xml", "sheet.xml"},
      // Above the package root there is no part: never read a part of that name instead.
      {"../../xl/worksheets/sheet1.xml", std::nullopt},
      {"/../xl/worksheets/sheet1.xml", std::nullopt},
      {"worksheets/../../../sheet1.xml", std::nullopt},
  };
  // Streaming the target into the failure message names the failing row, since this loop sets no
  // SCOPED_TRACE.
  for (const auto& c : cases) EXPECT_EQ(relationship_target_part("xl/workbook.xml", c.target), c.part) << c.target;

  // The package's own relationships start at the root; a workbook elsewhere from its folder.
  EXPECT_EQ(relationship_target_part("", "xl/workbook.xml"), "xl/workbook.xml");
  EXPECT_EQ(relationship_target_part("", "/xl/workbook.xml"), "xl/workbook.xml");
  // With source "" there are no folder segments, so the first ".." has nothing to pop and the
  // result is none.
  EXPECT_EQ(relationship_target_part("", "../xl/workbook.xml"), std::nullopt);
  EXPECT_EQ(relationship_target_part("book/main.xml", "sheets/Sheet1.xml"), "book/sheets/Sheet1.xml");
  // A source without a slash has an empty folder, so the target comes back as written.
  EXPECT_EQ(relationship_target_part("workbook.xml", "sheet1.xml"), "sheet1.xml");
}

// Opening tag of every relationships part built here; the callers append the elements and the
// closing tag.
constexpr std::string_view kRelationshipsHead =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";

// Holds only xl/workbook.xml, with prefix r bound to an arbitrary value: the reader accepts any
// prefixed attribute whose local name is id and never checks the namespace. The relationships part
// is added only when one is given, so nullopt exercises the path where sheets go by position.
Package workbook_package(const std::string& sheets, const std::optional<std::string>& relationships) {
  Package package = {{"xl/workbook.xml", "<workbook xmlns:r=\"r\"><sheets>" + sheets + "</sheets></workbook>"}};
  if (relationships) {
    package.push_back({"xl/_rels/workbook.xml.rels", std::string(kRelationshipsHead) + *relationships +
                                                         "</Relationships>"});
  }
  return package;
}

TEST(WorkbookSheets, EachSheetReadsThePartItsRelationshipNames) {
  const struct {
    std::string name;
    // Each case has a single sheet named A.
    std::string sheet;  // one sheet element
    std::optional<std::string> relationships;
    // The expected part; none when the id has no relationship, the target is external, or the
    // target climbs above the root.
    std::optional<std::string> part;
    // The expected reference: the part when there is one, otherwise the raw target, otherwise the
    // id as written.
    std::string reference;
  } cases[] = {
      {"no relationship part: by position", "<sheet name=\"A\" r:id=\"rId9\"/>", std::nullopt,
       "xl/worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
      {"relative target", "<sheet name=\"A\" r:id=\"rId9\"/>",
       "<Relationship Id=\"rId9\" Target=\"worksheets/sheet7.xml\"/>", "xl/worksheets/sheet7.xml",
       "xl/worksheets/sheet7.xml"},
      {"any prefix of the id, escaped values decoded", "<sheet xmlns:rel=\"r\" name=\"A\" rel:id=\"a&amp;b\"/>",
       "<Relationship Target=\"/xl/sheet &amp;.xml\" Id=\"a&amp;b\"/>", "xl/sheet &.xml", "xl/sheet &.xml"},
      {"the first of a repeated id", "<sheet name=\"A\" r:id=\"rId1\"/>",
       "<Relationship Id=\"rId1\" Target=\"worksheets/first.xml\"/><Relationship Id=\"rId1\" Target=\"worksheets/"
       "second.xml\"/>",
       "xl/worksheets/first.xml", "xl/worksheets/first.xml"},
      {"a namespace declaration is not the relationship id", "<sheet xmlns:id=\"r\" name=\"A\" x:id=\"rId1\"/>",
       "<Relationship Id=\"r\" Target=\"wrong.xml\"/><Relationship Id=\"rId1\" Target=\"right.xml\"/>",
       "xl/right.xml", "xl/right.xml"},
      {"an unprefixed id is not the relationship id: by position", "<sheet name=\"A\" id=\"rId1\"/>",
       "<Relationship Id=\"rId1\" Target=\"worksheets/other.xml\"/>", "xl/worksheets/sheet1.xml",
       "xl/worksheets/sheet1.xml"},
      {"no relationship for the id", "<sheet name=\"A\" r:id=\"rId4\"/>",
       "<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>", std::nullopt, "rId4"},
      {"an external target", "<sheet name=\"A\" r:id=\"rId1\"/>",
       "<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\" TargetMode=\"External\"/>", std::nullopt,
       "worksheets/sheet1.xml"},
      {"a target above the package root", "<sheet name=\"A\" r:id=\"rId1\"/>",
       "<Relationship Id=\"rId1\" Target=\"../../xl/worksheets/sheet1.xml\"/>", std::nullopt,
       "../../xl/worksheets/sheet1.xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Package package = workbook_package(c.sheet, c.relationships);
    // A fresh HeldPackage per case supplies the PackageParts that read_workbook_parts takes.
    HeldPackage held(package);
    auto workbook = read_workbook_parts(held);
    // ASSERT stops the case before a failed Result is dereferenced, and prints the error message.
    ASSERT_TRUE(workbook) << workbook.error().message;
    const auto* sheets = &workbook->sheets;
    // The size check guards the [0] indexing below.
    ASSERT_EQ(sheets->size(), 1u);
    EXPECT_EQ((*sheets)[0].name, "A");
    EXPECT_EQ((*sheets)[0].part, c.part);
    EXPECT_EQ((*sheets)[0].reference, c.reference);
  }
}

std::string relationships_part(const std::string& relationships) {
  return std::string(kRelationshipsHead) + relationships + "</Relationships>";
}

// Covers case-insensitive part lookup, a named shared-string table, the fixed-name fallbacks, the
// strict namespace, and a workbook that is named but not held.
TEST(WorkbookParts, RelationshipsLeadToTheWorkbookItsSheetsAndItsTable) {
  const std::string book = "<workbook xmlns:r=\"r\"><sheets><sheet name=\"A\" r:id=\"s\"/></sheets></workbook>";
  // of_type matches only the last segment of the type, so this URI and the strict one both select
  // the workbook.
  const std::string office = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
  const std::string strict = "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument";
  const std::string table = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings";
  const struct {
    std::string name;
    Package package;
    std::string workbook;
    // The expected sheet is the entry's stored name, so its letter case follows the package, not
    // the target. A target of Worksheets/SHEET1.xml therefore yields xl/worksheets/sheet1.xml.
    std::optional<std::string> sheet;
    // The relationship table takes precedence over xl/sharedStrings.xml, even when both are held.
    // Without either, the result is none.
    std::optional<std::string> shared_strings;
  } cases[] = {
      {"no relationships: the fixed names, a part's letter case aside",
       {{"xl/workbook.xml", "<workbook><sheets><sheet name=\"A\"/></sheets></workbook>"},
        {"xl/worksheets/Sheet1.xml", ""}, {"xl/sharedStrings.xml", ""}},
       "xl/workbook.xml", "xl/worksheets/Sheet1.xml", "xl/sharedStrings.xml"},
      {"the table the workbook names, a target's letter case aside",
       {{"xl/workbook.xml", book},
        {"xl/_rels/workbook.xml.rels",
         relationships_part("<Relationship Id=\"s\" Target=\"Worksheets/SHEET1.xml\"/><Relationship Id=\"t\" Type=\"" +
                            table + "\" Target=\"/xl/strings/table.xml\"/>")},
        {"xl/worksheets/sheet1.xml", ""}, {"xl/strings/table.xml", ""}, {"xl/sharedStrings.xml", ""}},
       "xl/workbook.xml", "xl/worksheets/sheet1.xml", "xl/strings/table.xml"},
      {"no table named: the fixed name when the package holds it",
       {{"xl/workbook.xml", book},
        {"xl/_rels/workbook.xml.rels", relationships_part("<Relationship Id=\"s\" Target=\"sheet.xml\"/>")},
        {"xl/sharedStrings.xml", ""}},
       "xl/workbook.xml", "xl/sheet.xml", "xl/sharedStrings.xml"},
      {"the workbook the package names, its targets from its own folder (strict namespace)",
       {{"_rels/.rels", relationships_part("<Relationship Id=\"w\" Type=\"" + strict + "\" Target=\"data/book.xml\"/>")},
        {"data/book.xml", book},
        {"data/_rels/book.xml.rels",
         relationships_part("<Relationship Id=\"s\" Target=\"s/1.xml\"/><Relationship Id=\"t\" Type=\"" + table +
                            "\" Target=\"t.xml\"/>")},
        {"data/s/1.xml", ""}, {"data/t.xml", ""}},
       "data/book.xml", "data/s/1.xml", "data/t.xml"},
      {"a workbook named but not held: the fixed name, its sheet named by position though missing",
       {{"_rels/.rels", relationships_part("<Relationship Id=\"w\" Type=\"" + office + "\" Target=\"gone.xml\"/>")},
        {"xl/workbook.xml", book}},
       "xl/workbook.xml", "xl/worksheets/sheet1.xml", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // In the last case the named gone.xml is not held, so the workbook falls back to
    // xl/workbook.xml. That workbook has no relationships part beside it, so the sheet goes by
    // position even though that part is missing.
    HeldPackage held(c.package);
    auto parts = read_workbook_parts(held);
    ASSERT_TRUE(parts) << parts.error().message;
    EXPECT_EQ(parts->workbook, c.workbook);
    ASSERT_EQ(parts->sheets.size(), 1u);
    EXPECT_EQ(parts->sheets[0].part, c.sheet);
    EXPECT_EQ(parts->shared_strings, c.shared_strings);
  }
}

// Parts follow the ids, not the positions: the first sheet points at rId2 and gets sheet2.xml.
TEST(WorkbookSheets, NamesAndErrors) {
  const Package package = workbook_package("<sheet name=\"B\" r:id=\"rId2\"/><sheet r:id=\"rId1\"/>",
                                           "<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
                                           "<Relationship Id=\"rId2\" Target=\"worksheets/sheet2.xml\"/>");
  HeldPackage held(package);
  auto workbook = read_workbook_parts(held);
  ASSERT_TRUE(workbook) << workbook.error().message;
  const auto* sheets = &workbook->sheets;
  ASSERT_EQ(sheets->size(), 2u);
  EXPECT_EQ((*sheets)[0].name, "B");
  EXPECT_EQ((*sheets)[0].part, "xl/worksheets/sheet2.xml");
  // The unnamed second sheet is named "Sheet 2" from its 1-based position among the sheet
  // elements.
  EXPECT_EQ((*sheets)[1].name, "Sheet 2");
  EXPECT_EQ((*sheets)[1].part, "xl/worksheets/sheet1.xml");

  // "no workbook" is an empty package, so neither the relationships nor the fixed name finds a
  // workbook. In the UTF-8 case the workbook has no sheets, so the error can only come from
  // reading the relationships.
  const struct {
    std::string name;
    Package package;
    std::string code;
  } failures[] = {
      {"no workbook", {}, "missing_ooxml_part"},
      {"relationships not XML", workbook_package("<sheet name=\"A\" r:id=\"rId1\"/>", "<Relationship>"), "bad_xml"},
      {"relationship attribute without quotes",
       workbook_package("<sheet name=\"A\" r:id=\"rId1\"/>", "<Relationship Id=rId1 Target=\"a.xml\"/>"),
       "bad_xml_attribute"},
      {"relationships not UTF-8",
       {{"xl/workbook.xml", "<workbook/>"}, {"xl/_rels/workbook.xml.rels", "<Relationships>\xFF</Relationships>"}},
       "bad_encoding"},
  };
  for (const auto& c : failures) {
    SCOPED_TRACE(c.name);
    HeldPackage held(c.package);
    auto failed = read_workbook_parts(held);
    // ASSERT_FALSE guarantees that error() is valid on the next line.
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, c.code);
  }
}

}  // namespace
}  // namespace tovalen

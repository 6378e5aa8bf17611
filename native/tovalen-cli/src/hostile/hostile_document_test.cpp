// Hostile documents through the executable: Word main parts with entity bombs, nesting past the
// scanner's limit, unterminated markup, one enormous text node and ruby; small packages whose
// snapshots would be thousands of times their size; hand-written PDFs with broken
// cross-reference tables, cut-off files and page trees that loop; texts with every kind of
// invalid UTF-8. Every run is checked by run_hostile_case (hostile_case.h).
#include <gtest/gtest.h>

#include "hostile/hostile_case.h"
#include "hostile/zip_bytes.h"
#include "package/office_package.h"
#include "review/apply_test_support.h"
#include "review/review_records.h"

namespace tovalen::testing {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

std::string replacements(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += kFffd;
  return out;
}

// --- Word main parts --------------------------------------------------------------------------

const std::string kWordHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
const std::string kWordTail = "</w:body></w:document>";

std::string paragraph(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }

std::string docx_of(const std::string& document_xml) {
  return build_zip(
      {deflated_record("[Content_Types].xml", "<Types/>"), deflated_record("word/document.xml", document_xml)});
}

std::string small_docx() { return docx_of(kWordHead + paragraph("small and honest") + kWordTail); }

// Ten levels of ten references each: fully expanded, "&lol9;" is three gigabytes of "lol".
std::string billion_laughs_doctype() {
  std::string doctype = "<!DOCTYPE w:document [\n  <!ENTITY lol0 \"lol\">\n";
  for (int level = 1; level <= 9; ++level) {
    doctype += "  <!ENTITY lol" + std::to_string(level) + " \"";
    for (int i = 0; i < 10; ++i) doctype += "&lol" + std::to_string(level - 1) + ";";
    doctype += "\">\n";
  }
  return doctype + "]>\n";
}

std::string with_doctype(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + billion_laughs_doctype() +
         kWordHead.substr(kWordHead.find("<w:document")) + body + kWordTail;
}

// The reference stands where text is read.
std::string laughs_in_text_docx() { return docx_of(with_doctype(paragraph("&lol9;"))); }

// The reference stands in deleted text, which the snapshot never decodes.
std::string laughs_in_deleted_text_docx() {
  return docx_of(
      with_doctype(paragraph("plain") + "<w:p><w:del><w:r><w:delText>&lol9;</w:delText></w:r></w:del></w:p>"));
}

std::string nested_docx(int depth) {
  std::string xml = kWordHead;
  for (int i = 0; i < depth; ++i) xml += "<x>";
  xml += paragraph("deep");
  for (int i = 0; i < depth; ++i) xml += "</x>";
  return docx_of(xml + kWordTail);
}
std::string nesting_10000_docx() { return nested_docx(10000); }
// document, body, 4091 folders, p, r, t: exactly the deepest nesting the scanner follows.
std::string nesting_at_limit_docx() { return nested_docx(4091); }

std::string open_comment_docx() { return docx_of(kWordHead + paragraph("before") + "<!-- never closed " + kWordTail); }
std::string open_cdata_docx() {
  return docx_of(kWordHead + "<w:p><w:r><w:t><![CDATA[never closed </w:t></w:r></w:p>" + kWordTail);
}
std::string open_doctype_docx() { return docx_of("<?xml version=\"1.0\"?><!DOCTYPE w:document [ <!ENTITY a \"b\">"); }
std::string open_element_docx() { return docx_of(kWordHead + "<w:p><w:r><w:t>cut off"); }

constexpr std::uint64_t kHugeTextBytes = std::uint64_t{100} << 20;
const std::string kHugePiece = "hostile-payload ";  // 16 bytes

// One w:t of 100 MiB, about 300 KB on disk.
std::string huge_text_node_docx() {
  Deflater d;
  d.feed(kWordHead + "<w:p><w:r><w:t>");
  d.feed_repeated(kHugePiece, kHugeTextBytes / kHugePiece.size());
  d.feed("</w:t></w:r></w:p>" + kWordTail);
  return build_zip({deflated_record("[Content_Types].xml", "<Types/>"), streamed_record("word/document.xml", d)});
}

// A paragraph with ruby: 東京 carries its reading とうきょう, set over it in small type. The
// reading is no part of the sentence, as a phonetic guide is no part of a cell.
const std::string kRubyParagraph =
    "<w:p><w:r><w:t>首都は</w:t></w:r><w:r><w:ruby><w:rubyPr><w:rubyAlign w:val=\"distributeSpace\"/>"
    "<w:hps w:val=\"10\"/><w:hpsRaise w:val=\"18\"/><w:hpsBaseText w:val=\"21\"/><w:lid w:val=\"ja-JP\"/>"
    "</w:rubyPr><w:rt><w:r><w:rPr><w:sz w:val=\"10\"/></w:rPr><w:t>とうきょう</w:t></w:r></w:rt>"
    "<w:rubyBase><w:r><w:t>東京</w:t></w:r></w:rubyBase></w:ruby></w:r><w:r><w:t>です</w:t></w:r></w:p>";
std::string ruby_docx() { return docx_of(kWordHead + kRubyParagraph + paragraph("second") + kWordTail); }

// review.apply of one issue on the ruby paragraph, after the reading: "です" becomes "だ". The
// issue is made the way review.check makes it, from this build's snapshot of the same bytes.
std::string ruby_apply_params() {
  TempDir scratch;
  scratch.write("ruby.docx", ruby_docx());
  const Issue issue =
      apply_testing::issue_on(apply_testing::snapshot_of(scratch / "ruby.docx"), {"paragraph:1", "です", "だ"});
  return json{{"input", "../ruby.docx"},
              {"output", "../ruby.reviewed.docx"},
              {"issues", json::array({write_issue(issue)})},
              {"acceptedIds", json::array({issue.id})}}
      .dump();
}

// Text nodes beside a tab, a non-breaking hyphen and a break in their runs: each replaced where
// it stands, as the snapshot reads it; the tab and the others stay outside the change.
const std::string kTabbedRuns =
    "<w:p><w:r><w:t xml:space=\"preserve\">Intro </w:t></w:r><w:r><w:tab/><w:t>Name</w:t></w:r></w:p>"
    "<w:p><w:r><w:rPr><w:i/></w:rPr><w:t>well</w:t><w:noBreakHyphen/><w:t>known</w:t><w:br/><w:t>line</w:t></w:r></w:p>";

std::string tabbed_docx() { return docx_of(kWordHead + kTabbedRuns + kWordTail); }

std::string tabbed_patch() {
  return R"({"version": 1, "changes": [{"op": "replace_text", "old": "Name", "new": "Title"},)"
         R"( {"op": "replace_text", "old": "known", "new": "liked"},)"
         R"( {"op": "replace_text", "old": "line", "new": "row"}]})";
}

void tabbed_runs_rewritten(const json& env, const std::string& folder) {
  EXPECT_EQ(env["applied"].size(), 3u) << env.dump();
  const ShadowDoc copy = apply_testing::snapshot_of(folder + "/w/out.docx");
  ASSERT_EQ(copy.units.size(), 2u);
  EXPECT_EQ(copy.units[0].text, "Intro Title");
  EXPECT_EQ(copy.units[1].text, "welllikedrow");
  auto package = read_package_entries(folder + "/w/out.docx");
  ASSERT_TRUE(package) << package.error().message;
  const std::string* document = find_package_entry(*package, "word/document.xml");
  ASSERT_NE(document, nullptr);
  EXPECT_NE(document->find("<w:r><w:tab/></w:r><w:del "), std::string::npos) << *document;
  EXPECT_NE(document->find("<w:r><w:rPr><w:i/></w:rPr><w:br/></w:r><w:del "), std::string::npos) << *document;
}

// --- snapshots far larger than their files -----------------------------------------------------

// Two million paragraphs of one letter: a main part of 68 MB in about 70 KB, and two million
// units.
std::string one_letter_paragraphs_docx() {
  Deflater d;
  d.feed(kWordHead);
  d.feed_repeated(paragraph("a"), 2'000'000);
  d.feed(kWordTail);
  return build_zip({deflated_record("[Content_Types].xml", "<Types/>"), streamed_record("word/document.xml", d)});
}

const std::string kSheetNs = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

// One shared string of 1 MiB named by 3,000 cells: about 10 KB on disk, 3 GB of cell lines.
std::string repeated_shared_string_xlsx() {
  Deflater strings;
  strings.feed("<sst " + kSheetNs + "><si><t>");
  strings.feed_repeated("x", std::uint64_t{1} << 20);
  strings.feed("</t></si></sst>");
  std::string cells;
  for (int i = 1; i <= 3000; ++i) cells += "<c r=\"A" + std::to_string(i) + "\" t=\"s\"><v>0</v></c>";
  return build_zip({deflated_record("[Content_Types].xml", "<Types/>"),
                    deflated_record("xl/workbook.xml",
                                    "<workbook " + kSheetNs + "><sheets><sheet name=\"S\" sheetId=\"1\"/></sheets></workbook>"),
                    streamed_record("xl/sharedStrings.xml", strings),
                    deflated_record("xl/worksheets/sheet1.xml", "<worksheet " + kSheetNs + "><sheetData><row r=\"1\">" +
                                                                    cells + "</row></sheetData></worksheet>")});
}

// A workbook with relationships whose second sheet element has no r:id, and no part numbered 2.
std::string sheet_without_relationship_xlsx() {
  const std::string sheet = "<worksheet " + kSheetNs + "><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                            "</sheetData></worksheet>";
  return build_zip(
      {deflated_record("[Content_Types].xml", "<Types/>"),
       deflated_record("xl/workbook.xml", "<workbook " + kSheetNs +
                                              " xmlns:r=\"r\"><sheets><sheet name=\"Listed\" r:id=\"rId1\"/>"
                                              "<sheet name=\"Unlisted\"/></sheets></workbook>"),
       deflated_record("xl/_rels/workbook.xml.rels",
                       "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"),
       deflated_record("xl/worksheets/sheet1.xml", sheet)});
}

void missing_sheet_named(const json& env, const std::string&) {
  ASSERT_EQ(env["units"].size(), 2u);
  EXPECT_EQ(env["units"][0]["text"], "A1=1");
  EXPECT_EQ(env["units"][1]["text"], "");
  EXPECT_EQ(env["units"][1]["note"], "未找到工作表 XML：xl/worksheets/sheet2.xml");
}

// --- PDF --------------------------------------------------------------------------------------

const std::string kPageContent = "BT /F1 24 Tf 72 700 Td (Hostile page) Tj ET";
const std::string kPagesNode = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";

// Catalog, the given page tree root, one page, its content, its font: objects 1 to 5.
std::vector<std::string> one_page(const std::string& pages_node, const std::string& page_parent = "2 0 R") {
  return {"<< /Type /Catalog /Pages 2 0 R >>", pages_node,
          "<< /Type /Page /Parent " + page_parent +
              " /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
          "<< /Length " + std::to_string(kPageContent.size()) + " >>\nstream\n" + kPageContent + "\nendstream",
          "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
}

struct XrefShape {
  bool present = true;
  long shift = 0;                             // added to every offset in the table
  std::optional<std::size_t> startxref = {};  // in place of the table's real offset
};

// Objects numbered from 1, a cross-reference table, the trailer.
std::string pdf_of(const std::vector<std::string>& objects, XrefShape xref = {}) {
  std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  if (!xref.present) return out + "%%EOF\n";
  const std::size_t table_at = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010ld 00000 n \n", static_cast<long>(offset) + xref.shift);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref.startxref.value_or(table_at)) + "\n%%EOF\n";
  return out;
}

std::string valid_pdf() { return pdf_of(one_page(kPagesNode)); }
std::string xref_offsets_wrong_pdf() { return pdf_of(one_page(kPagesNode), {.shift = 7}); }
std::string startxref_past_end_pdf() { return pdf_of(one_page(kPagesNode), {.startxref = 999999}); }
std::string no_xref_pdf() { return pdf_of(one_page(kPagesNode), {.present = false}); }
std::string truncated_half_pdf() {
  const std::string whole = valid_pdf();
  return whole.substr(0, whole.size() / 2);
}
std::string header_only_pdf() { return "%PDF-1.7\n"; }
std::string kids_itself_pdf() { return pdf_of(one_page("<< /Type /Pages /Kids [2 0 R] /Count 1 >>")); }
// Root 2 has the intermediate node 6 as its kid; 6 has its own parent and the page as kids.
std::string kids_parent_pdf() {
  auto objects = one_page("<< /Type /Pages /Kids [6 0 R] /Count 1 >>", "6 0 R");
  objects.push_back("<< /Type /Pages /Parent 2 0 R /Kids [2 0 R 3 0 R] /Count 1 >>");
  return pdf_of(objects);
}
std::string count_lies_pdf() { return pdf_of(one_page("<< /Type /Pages /Kids [3 0 R] /Count 2000000000 >>")); }

// A JBIG2 decompression bomb: an inline image (which even a text device reads through) whose
// 30-byte JBIG2 stream declares a page of 1,048,576 x 16,000 pixels, a 2 GB bitmap the decoder
// allocates and clears before it reads any image data. Four such images on the page.
std::string jbig2_bomb_pdf() {
  const auto be32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  // Segment 0, type 48 (page information), no referred segments, page 1, 19 bytes of data:
  // width, height, resolutions, flags, striping.
  const std::string page_info = be32(0) + "\x30" + std::string(1, '\0') + "\x01" + be32(19) + be32(1u << 20) +
                                be32(16000) + be32(0) + be32(0) + std::string(1, '\0') + std::string(2, '\0');
  std::string image = "q 100 0 0 100 72 72 cm BI /W 1 /H 1 /BPC 1 /IM true /F /JBIG2Decode ID " + page_info + "\nEI Q\n";
  std::string content = kPageContent + "\n";
  for (int i = 0; i < 4; ++i) content += image;
  auto objects = one_page(kPagesNode);
  objects[3] = "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
  return pdf_of(objects);
}

// --- texts ------------------------------------------------------------------------------------

// One invalid form, and how many U+FFFD its maximal invalid subparts decode to.
struct InvalidForm {
  std::string name;
  std::string bytes;
  int replaced;
};

// Followed by more text.
const std::vector<InvalidForm>& inner_forms() {
  static const std::vector<InvalidForm> forms{
      {"LoneContinuation", "\x80", 1},
      {"ContinuationRun", "\x80\xBF\x80", 3},
      {"OverlongTwoBytes", "\xC0\x80", 2},
      {"OverlongThreeBytes", "\xE0\x80\x80", 3},
      {"OverlongFourBytes", "\xF0\x80\x80\x80", 4},
      {"OverlongSlash", "\xC0\xAF", 2},
      {"Surrogate", "\xED\xA0\x80", 3},
      {"SurrogatePair", "\xED\xA0\xBD\xED\xB8\x80", 6},
      {"AboveU10FFFF", "\xF4\x90\x80\x80", 4},
      {"LeadF5", "\xF5\x80\x80\x80", 4},
      {"ByteFE", "\xFE", 1},
      {"ByteFF", "\xFF", 1},
      {"FEFFPair", "\xFE\xFF", 2},
      {"ThreeByteCutShort", "\xE4\xB8", 1},
      {"FourByteCutShort", "\xF0\x9F\x98", 1},
      {"LeadThenAscii", "\xC3", 1},
  };
  return forms;
}

// At the very end of the file.
const std::vector<InvalidForm>& final_forms() {
  static const std::vector<InvalidForm> forms{
      {"EndsInTwoByteLead", "\xC3", 1},
      {"EndsTwoOfThree", "\xE4\xB8", 1},
      {"EndsThreeOfFour", "\xF0\x9F\x98", 1},
      {"EndsInLoneContinuation", "\x80", 1},
  };
  return forms;
}

void single_unit(const json& env, const std::string& text) {
  ASSERT_EQ(env["units"].size(), 1u) << env["units"].dump();
  EXPECT_EQ(env["units"][0]["text"], text);
  EXPECT_EQ(env["shadow"]["lossy"], true);
}

std::vector<HostileCase> invalid_utf8_rows() {
  std::vector<HostileCase> rows;
  for (const InvalidForm& f : inner_forms()) {
    const std::string expected = "x" + replacements(f.replaced) + "y";
    rows.push_back(hostile_case(f.name, {literal_file("t.txt", "x" + f.bytes + "y\n")}, {"inspect", "@t.txt"},
                                {kResult}, {},
                                [expected](const json& env, const std::string&) { single_unit(env, expected); }));
  }
  for (const InvalidForm& f : final_forms()) {
    const std::string expected = "x" + replacements(f.replaced);
    rows.push_back(hostile_case(f.name, {literal_file("t.txt", "x" + f.bytes)}, {"inspect", "@t.txt"}, {kResult}, {},
                                [expected](const json& env, const std::string&) { single_unit(env, expected); }));
  }
  return rows;
}

// Every form on its own line of one file, as a list item or a paragraph.
std::string mixed_lines(const std::string& before, const std::string& after, bool decoded) {
  std::string out;
  for (const InvalidForm& f : inner_forms()) {
    out += before + "x" + (decoded ? replacements(f.replaced) : f.bytes) + "y" + after + "\n";
  }
  return out;
}
std::string mixed_markdown() { return "# Title \xFF\xFE\n" + mixed_lines("- ", "", false); }
std::string mixed_html() { return "<html><body>\n" + mixed_lines("<p>", "</p>", false) + "</body></html>\n"; }

void markdown_decoded(const json& env, const std::string&) {
  std::string text = "# Title " + replacements(2) + "\n" + mixed_lines("- ", "", true);
  text.pop_back();
  single_unit(env, text);
  EXPECT_EQ(env["units"][0]["label"], "文本块 1 · Title " + replacements(2));
}

void html_decoded(const json& env, const std::string&) {
  std::string text = "<html><body>\n" + mixed_lines("<p>", "</p>", true) + "</body></html>";
  single_unit(env, text);
  EXPECT_EQ(env["format"], "html");
}

// A mebibyte of 0xFF: a U+FFFD for each byte, cut into blocks of 4,000 characters.
std::string all_invalid_text() { return std::string(std::size_t{1} << 20, '\xFF'); }

void all_replaced(const json& env, const std::string&) {
  EXPECT_EQ(env["summary"]["chars"], 1u << 20);
  ASSERT_EQ(env["units"].size(), 263u);
  EXPECT_EQ(env["units"][0]["text"], replacements(4000));
}

void nul_kept(const json& env, const std::string&) { single_unit(env, std::string("a\0b", 3)); }

// --- checks -----------------------------------------------------------------------------------

void no_expansion(const json& env, const std::string&) {
  EXPECT_EQ(env["error"]["message"], "XML 解析失败：未定义的实体引用 &lol9;");
  EXPECT_LT(env.dump().size(), 2000u);
}

void only_plain_text(const json& env, const std::string&) {
  single_unit(env, "plain");
  EXPECT_EQ(env["summary"]["trackedDeletions"], 1);
  EXPECT_LT(env.dump().size(), 4000u);
}

void depth_refused(const json& env, const std::string&) {
  EXPECT_NE(env["error"]["message"].get<std::string>().find("元素嵌套超过 4096 层"), std::string::npos)
      << env["error"]["message"];
}

void deep_text_read(const json& env, const std::string&) {
  ASSERT_EQ(env["units"].size(), 1u);
  EXPECT_EQ(env["units"][0]["text"], "deep");
}

void huge_text_whole(const json& env, const std::string&) {
  ASSERT_EQ(env["units"].size(), 1u);
  std::string text;
  text.reserve(kHugeTextBytes);
  while (text.size() < kHugeTextBytes) text += text.empty() ? kHugePiece : text.substr(0, kHugeTextBytes - text.size());
  text.pop_back();  // the final blank is trimmed
  EXPECT_EQ(env["units"][0]["text"], elided(text));
}

HostileCase slow(HostileCase c) {
  c.timeout_seconds = 180;
  return c;
}

// Refused at 64 times the file's size plus 128 MiB.
CaseCheck snapshot_limited(std::string name) {
  return [name](const json& env, const std::string& folder) {
    const std::uint64_t bytes = std::filesystem::file_size(folder + "/" + name);
    EXPECT_EQ(env["error"]["details"]["limitBytes"], bytes * 64 + (128u << 20));
    EXPECT_EQ(env["error"]["details"]["sourceBytes"], bytes);
  };
}

void hostile_page_text(const json& env, const std::string&) {
  ASSERT_EQ(env["units"].size(), 1u) << env.dump();
  EXPECT_EQ(env["units"][0]["text"], "Hostile page");
}

// A PDF the reader recovered: one unit per counted page.
void pages_agree(const json& env, const std::string&) {
  EXPECT_EQ(env["units"].size(), env["summary"]["pages"].get<std::size_t>());
}

void ruby_base_text_only(const json& env, const std::string&) {
  ASSERT_EQ(env["units"].size(), 2u) << env["units"].dump();
  EXPECT_EQ(env["units"][0]["text"], "首都は東京です");
  EXPECT_EQ(env["units"][1]["text"], "second");
}

// The copy reads "首都は東京だ", and its ruby still carries the reading over 東京.
void ruby_kept_and_text_rewritten(const json&, const std::string& folder) {
  const ShadowDoc copy = apply_testing::snapshot_of(folder + "/ruby.reviewed.docx");
  ASSERT_EQ(copy.units.size(), 2u);
  EXPECT_EQ(copy.units[0].text, "首都は東京だ");
  auto package = read_package_entries(folder + "/ruby.reviewed.docx");
  ASSERT_TRUE(package) << package.error().message;
  const std::string* document = find_package_entry(*package, "word/document.xml");
  ASSERT_NE(document, nullptr);
  EXPECT_NE(document->find("<w:rt><w:r><w:rPr><w:sz w:val=\"10\"/></w:rPr><w:t>とうきょう</w:t></w:r></w:rt>"),
            std::string::npos)
      << *document;
}

void only_second_block_changed(const json& env, const std::string&) {
  EXPECT_EQ(env["summary"]["changedUnits"], 1);
  ASSERT_EQ(env["changes"].size(), 1u);
  EXPECT_EQ(env["changes"][0]["id"], "document:2");
}

// --- tables -----------------------------------------------------------------------------------

class HostileDocument : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileDocument, AnswersClearlyAndLosesNothing) { run_hostile_case(GetParam()); }

// Markup the scanner must refuse or skip without following it: bad_xml is an internal error
// (a package's producer wrote unreadable markup), exit code 3.
INSTANTIATE_TEST_SUITE_P(WordXml, HostileDocument,
                         ::testing::Values(
                             // Entity definitions in the document type are skipped, never expanded.
                             hostile_case("BillionLaughsReferencedInText", {{"laughs.docx", laughs_in_text_docx}},
                                          {"inspect", "@laughs.docx"}, {error(3, "bad_xml")}, {}, no_expansion),
                             hostile_case("BillionLaughsReferencedInDeletedText",
                                          {{"laughs.docx", laughs_in_deleted_text_docx}}, {"inspect", "@laughs.docx"},
                                          {kResult}, {}, only_plain_text),
                             hostile_case("Nesting10000Deep", {{"deep.docx", nesting_10000_docx}},
                                          {"inspect", "@deep.docx"}, {error(3, "bad_xml")}, {}, depth_refused),
                             hostile_case("Nesting10000Deep_Verify", {{"deep.docx", nesting_10000_docx}},
                                          {"verify", "@deep.docx"}, {error(3, "bad_xml")}, {}, depth_refused),
                             hostile_case("NestingAtTheLimit", {{"deep.docx", nesting_at_limit_docx}},
                                          {"inspect", "@deep.docx"}, {kResult}, {}, deep_text_read),
                             hostile_case("UnterminatedComment", {{"open.docx", open_comment_docx}},
                                          {"inspect", "@open.docx"}, {error(3, "bad_xml")}),
                             hostile_case("UnterminatedCdata", {{"open.docx", open_cdata_docx}},
                                          {"inspect", "@open.docx"}, {error(3, "bad_xml")}),
                             hostile_case("UnterminatedDoctype", {{"open.docx", open_doctype_docx}},
                                          {"inspect", "@open.docx"}, {error(3, "bad_xml")}),
                             hostile_case("UnclosedElements", {{"open.docx", open_element_docx}},
                                          {"inspect", "@open.docx"}, {error(3, "bad_xml")}),
                             hostile_case("TextNodeOf100MiB", {{"huge.docx", huge_text_node_docx}},
                                          {"inspect", "@huge.docx"}, {kResult}, {}, huge_text_whole)),
                         case_name);

// Ruby (w:ruby): the base text is read, its reading (w:rt) is not, in the snapshot and in the
// review's rewrite alike, so an issue after the ruby lands where the reviewer saw it.
INSTANTIATE_TEST_SUITE_P(
    WordRuby, HostileDocument,
    ::testing::Values(hostile_case("RubyReadingLeftOut_Inspect", {{"ruby.docx", ruby_docx}}, {"inspect", "@ruby.docx"},
                                   {kResult}, {}, ruby_base_text_only),
                      hostile_case("RubyParagraphRewritten_ReviewApply",
                                   {{"ruby.docx", ruby_docx}, {"p.json", ruby_apply_params}},
                                   {"call", "review.apply", "--params=@../p.json"}, {kResult}, "ruby.reviewed.docx",
                                   ruby_kept_and_text_rewritten)),
    case_name);

// A tracked change of text after a tab was refused as matching nothing ("实际匹配 0 次").
INSTANTIATE_TEST_SUITE_P(
    WordRuns, HostileDocument,
    ::testing::Values(with_setup(hostile_case("TextAfterATab_Apply", {{"tabbed.docx", tabbed_docx}, {"p.json", tabbed_patch}},
                                              {"apply", "@tabbed.docx", "@p.json", "@w/out.docx"}, {kResult}, "w",
                                              tabbed_runs_rewritten),
                                 folder_at("w"))),
    case_name);

// A snapshot may hold 64 times its file's size plus 128 MiB of text and unit records; the
// builders stop there, not after the memory is spent.
INSTANTIATE_TEST_SUITE_P(
    SnapshotSize, HostileDocument,
    ::testing::Values(
        hostile_case("SharedStringOf1MiBIn3000Cells", {{"shared.xlsx", repeated_shared_string_xlsx}},
                     {"inspect", "@shared.xlsx"}, {error(1, "snapshot_too_large")}, {},
                     snapshot_limited("shared.xlsx")),
        hostile_case("SharedStringOf1MiBIn3000Cells_Verify", {{"shared.xlsx", repeated_shared_string_xlsx}},
                     {"verify", "@shared.xlsx"}, {error(1, "snapshot_too_large")}),
        // The whole main part is read before the units pass the limit: a minute of scanning
        // under the sanitizers on a busy machine.
        slow(hostile_case("TwoMillionOneLetterParagraphs", {{"letters.docx", one_letter_paragraphs_docx}},
                          {"inspect", "@letters.docx"}, {error(1, "snapshot_too_large")}, {},
                          snapshot_limited("letters.docx")))),
    case_name);

// A sheet whose part cannot be found is shown empty, with a note naming the part looked for.
INSTANTIATE_TEST_SUITE_P(Workbook, HostileDocument,
                         ::testing::Values(hostile_case("SheetWithoutRelationshipId",
                                                        {{"sheets.xlsx", sheet_without_relationship_xlsx}},
                                                        {"inspect", "@sheets.xlsx"}, {kResult}, {},
                                                        missing_sheet_named)),
                         case_name);

// The PDF reader recovers what it can; what it cannot read is bad_pdf. Neither may hang.
INSTANTIATE_TEST_SUITE_P(
    Pdf, HostileDocument,
    ::testing::Values(
        // The control: what the generator writes is a PDF the reader takes.
        hostile_case("WellFormed", {{"a.pdf", valid_pdf}}, {"inspect", "@a.pdf"}, {kResult}, {}, hostile_page_text),
        hostile_case("XrefOffsetsWrong", {{"a.pdf", xref_offsets_wrong_pdf}}, {"inspect", "@a.pdf"},
                     {kResult, error(1, "bad_pdf")}, {}, on_result(pages_agree)),
        hostile_case("StartxrefPastTheEnd", {{"a.pdf", startxref_past_end_pdf}}, {"inspect", "@a.pdf"},
                     {kResult, error(1, "bad_pdf")}, {}, on_result(pages_agree)),
        hostile_case("NoXrefAtAll", {{"a.pdf", no_xref_pdf}}, {"inspect", "@a.pdf"}, {kResult, error(1, "bad_pdf")}, {},
                     on_result(pages_agree)),
        hostile_case("CutInHalf", {{"a.pdf", truncated_half_pdf}}, {"inspect", "@a.pdf"},
                     {kResult, error(1, "bad_pdf")}, {}, on_result(pages_agree)),
        hostile_case("HeaderOnly", {{"a.pdf", header_only_pdf}}, {"inspect", "@a.pdf"}, {error(1, "bad_pdf")}),
        hostile_case("PagesIsItsOwnKid", {{"a.pdf", kids_itself_pdf}}, {"inspect", "@a.pdf"},
                     {kResult, error(1, "bad_pdf")}, {}, on_result(pages_agree)),
        hostile_case("PagesIsItsOwnKid_Verify", {{"a.pdf", kids_itself_pdf}}, {"verify", "@a.pdf"},
                     {kResult, error(1, "bad_pdf")}),
        hostile_case("PagesKidIsItsParent", {{"a.pdf", kids_parent_pdf}}, {"inspect", "@a.pdf"},
                     {kResult, error(1, "bad_pdf")}, {}, on_result(pages_agree)),
        hostile_case("CountOfTwoBillionPages", {{"a.pdf", count_lies_pdf}}, {"inspect", "@a.pdf"},
                     {kResult, error(1, "bad_pdf")}, {}, on_result(pages_agree)),
        // The parser runs in a child whose memory is limited: the 2 GB bitmaps cannot be had, and
        // the run stays within the suite's memory bound (the child's peak counts in it).
        hostile_case("Jbig2Bomb", {{"a.pdf", jbig2_bomb_pdf}}, {"inspect", "@a.pdf"}, {kResult, error(1, "bad_pdf")},
                     {}, on_result(pages_agree))),
    case_name);

// Invalid UTF-8 is decoded leniently: each maximal invalid subpart becomes one U+FFFD and the
// snapshot says it is lossy.
INSTANTIATE_TEST_SUITE_P(InvalidUtf8, HostileDocument, ::testing::ValuesIn(invalid_utf8_rows()), case_name);

INSTANTIATE_TEST_SUITE_P(Texts, HostileDocument,
                         ::testing::Values(
                             // Every form in one file, as Markdown and as HTML.
                             hostile_case("EveryFormInMarkdown", {{"mixed.md", mixed_markdown}},
                                          {"inspect", "@mixed.md"}, {kResult}, {}, markdown_decoded),
                             hostile_case("EveryFormInHtml", {{"mixed.html", mixed_html}}, {"inspect", "@mixed.html"},
                                          {kResult}, {}, html_decoded),
                             hostile_case("MebibyteOfFF", {{"ff.txt", all_invalid_text}}, {"inspect", "@ff.txt"},
                                          {kResult}, {}, all_replaced),
                             hostile_case("NulBytes", {literal_file("nul.txt", std::string("a\0b\n", 4))},
                                          {"inspect", "@nul.txt"}, {kResult}, {}, nul_kept),
                             hostile_case("MebibyteOfFF_Verify", {{"ff.txt", all_invalid_text}}, {"verify", "@ff.txt"},
                                          {kResult})),
                         case_name);

// Comparisons read both sides with the same rules.
INSTANTIATE_TEST_SUITE_P(
    Diff, HostileDocument,
    ::testing::Values(
        // Two different invalid bytes both read as U+FFFD: only the second block differs.
        hostile_case("TwoInvalidTexts",
                     {literal_file("a.txt", "x\xFFy\n\nsecond\n"), literal_file("b.txt", "x\xFEy\n\nsecond changed\n")},
                     {"diff", "@a.txt", "@b.txt"}, {kResult}, {}, only_second_block_changed),
        hostile_case("DeepNestingAgainstHonest", {{"deep.docx", nesting_10000_docx}, {"small.docx", small_docx}},
                     {"diff", "@small.docx", "@deep.docx"}, {error(3, "bad_xml")}),
        hostile_case("LoopingPagesAgainstCutPdf", {{"a.pdf", kids_parent_pdf}, {"b.pdf", truncated_half_pdf}},
                     {"diff", "@a.pdf", "@b.pdf"}, {kResult, error(1, "bad_pdf")})),
    case_name);

}  // namespace
}  // namespace tovalen::testing

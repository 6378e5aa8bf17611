#include "inspect/word_snapshot.h"

#include <gtest/gtest.h>

#include "inspect/format_registry.h"
#include "inspect/inspect_document.h"
#include "inspect/snapshot_budget.h"
#include "inspect/office_snapshot_test_support.h"
#include "lib/json_text.h"
#include "lib/sha256.h"
#include "testing/temp_dir.h"

namespace tovalen {
namespace {

using testing::Texts;
using testing::office_fixture;
using testing::texts_of;

TEST(WordSnapshot, UnitsAreTheNonEmptyOutermostParagraphs) {
  struct Case {
    std::string file;
    Texts texts;
    json summary;
  } cases[] = {
      // BOM, <w:p/>, blank runs, tab and break, entities, field code, CDATA and a comment.
      {"paragraphs.docx",
       {"A", "Hello world", "R&D <x> \"q\" 's' 中文", "keptjoined", "before cdata after", "B"},
       {{"paragraphs", 6}, {"tables", 0}, {"images", 0}, {"trackedInsertions", 0}, {"trackedDeletions", 0}}},
      // Cell paragraphs in document order, a nested table, a text box joining its paragraph.
      {"tables-and-text-boxes.docx",
       {"a1", "b1", "inner", "a2", "OuterIn1In2"},
       {{"paragraphs", 5}, {"tables", 2}, {"images", 0}, {"trackedInsertions", 0}, {"trackedDeletions", 0}}},
      // Inserted X shows, deleted Y does not; the paragraph-mark insertion counts as a mark.
      {"tracked-changes.docx",
       {"Keep X"},
       {{"paragraphs", 1}, {"tables", 0}, {"images", 0}, {"trackedInsertions", 2}, {"trackedDeletions", 1}}},
      // Two stored images (one shown three times) beside a folder record for word/media/.
      {"media.docx",
       {"Pictures"},
       {{"paragraphs", 1}, {"tables", 0}, {"images", 2}, {"trackedInsertions", 0}, {"trackedDeletions", 0}}},
      // A text box written twice (drawing and VML shape) counts once, in its paragraph.
      {"alternate-content.docx",
       {"First", "Before Box text", "Last"},
       {{"paragraphs", 3}, {"tables", 0}, {"images", 0}, {"trackedInsertions", 0}, {"trackedDeletions", 0}}},
      // CDATA as it stands; CR LF and a lone CR as line feeds, a referenced CR kept.
      {"cdata-and-line-ends.docx",
       {"R&D <draft>", "one\ntwo\nthree\rfour"},
       {{"paragraphs", 2}, {"tables", 0}, {"images", 0}, {"trackedInsertions", 0}, {"trackedDeletions", 0}}},
      {"no-text.docx",
       {},
       {{"paragraphs", 0}, {"tables", 1}, {"images", 0}, {"trackedInsertions", 0}, {"trackedDeletions", 0}}},
  };
  for (const Case& c : cases) {
    auto doc = inspect_document(office_fixture(c.file));
    ASSERT_TRUE(doc) << c.file << ": " << doc.error().message;
    EXPECT_EQ(doc->format, "docx") << c.file;
    EXPECT_EQ(doc->shadow.granularity, "paragraph") << c.file;
    EXPECT_EQ(texts_of(*doc), c.texts) << c.file;
    EXPECT_EQ(doc->summary, c.summary) << c.file;
    for (std::size_t i = 0; i < doc->units.size(); ++i) {
      const Unit& u = doc->units[i];
      EXPECT_EQ(u.id, "paragraph:" + std::to_string(i + 1)) << c.file;
      EXPECT_EQ(u.kind, "paragraph");
      EXPECT_EQ(u.label, "段落 " + std::to_string(i + 1));
      EXPECT_EQ(u.textSha256, sha256_hex(u.text));
      EXPECT_FALSE(u.note.has_value());
    }
  }
}

TEST(WordSnapshot, BadPackagesAndPartsGiveTheirClassedErrorAndNoSnapshot) {
  struct Case {
    std::string file;
    std::string code;
    ErrorClass cls;
    std::string message;  // checked when not empty
  } cases[] = {
      {"empty.docx", "bad_archive", ErrorClass::Input, ""},
      {"not-a-zip.docx", "bad_archive", ErrorClass::Input, ""},
      {"truncated.docx", "bad_archive", ErrorClass::Input, ""},
      // Password-protected: an OLE container holding EncryptedPackage, said so under the same code.
      {"encrypted.docx", "bad_archive", ErrorClass::Input,
       "压缩包读取失败：Not a zip archive（这是设有打开密码或已加密的 Office 文件，内容在 OLE 容器的 "
       "EncryptedPackage 中；请先在 Office 中取消密码再打开）"},
      {"legacy-renamed.docx", "bad_archive", ErrorClass::Input, "压缩包读取失败：Not a zip archive"},
      {"bad-checksum.docx", "io_error", ErrorClass::Internal, ""},
      {"plain-archive.docx", "missing_ooxml_part", ErrorClass::Input, "缺少 OOXML 部件：word/document.xml"},
      {"missing-document.docx", "missing_ooxml_part", ErrorClass::Input, "缺少 OOXML 部件：word/document.xml"},
      {"utf16-document.docx", "bad_encoding", ErrorClass::Internal, "部件 word/document.xml 不是合法 UTF-8"},
      {"latin1-document.docx", "bad_encoding", ErrorClass::Internal, "部件 word/document.xml 不是合法 UTF-8"},
      {"undefined-entity.docx", "bad_xml", ErrorClass::Internal, "XML 解析失败：未定义的实体引用 &nbsp;"},
      {"doctype-entity.docx", "bad_xml", ErrorClass::Internal, "XML 解析失败：未定义的实体引用 &boom;"},
      {"unclosed-element.docx", "bad_xml", ErrorClass::Internal, ""},
      {"mismatched-tags.docx", "bad_xml", ErrorClass::Internal, ""},
      {"unterminated-comment.docx", "bad_xml", ErrorClass::Internal, ""},
      {"deep-nesting.docx", "bad_xml", ErrorClass::Internal, ""},
  };
  for (const Case& c : cases) {
    auto doc = inspect_document(office_fixture(c.file));
    ASSERT_FALSE(doc) << c.file;
    EXPECT_EQ(doc.error().code, c.code) << c.file << ": " << doc.error().message;
    EXPECT_EQ(doc.error().cls, c.cls) << c.file;
    EXPECT_FALSE(doc.error().details.has_value()) << c.file;
    if (!c.message.empty()) {
      EXPECT_EQ(doc.error().message, c.message) << c.file;
    }
  }
}

TEST(WordSnapshot, ParsesTheBytesItIsGivenNeverThePathAgain) {
  // The path names nothing: a builder that opened it again would fail, or worse, read a file
  // other than the one whose hash the snapshot carries.
  const std::string bytes = testing::read_file(office_fixture("tracked-changes.docx"));
  const std::string path = "/nonexistent/elsewhere.docx";
  MemoryBudget budget = snapshot_budget(bytes.size());
  auto built = build_word_snapshot(BuildInput{path, bytes, *format_for_extension("docx"), budget});
  ASSERT_TRUE(built) << built.error().message;
  ASSERT_EQ(built->units.size(), 1u);
  EXPECT_EQ(built->units[0].text, "Keep X");
}

TEST(WordSnapshot, AgreesWithWhatPythonDocxReadsFromRealProducers) {
  for (const std::string file : {"producer-python-docx.docx", "producer-libreoffice.docx"}) {
    auto expected = parse_json(testing::read_file(office_fixture(file + ".expected.json")));
    ASSERT_TRUE(expected) << file;
    auto doc = inspect_document(office_fixture(file));
    ASSERT_TRUE(doc) << file << ": " << doc.error().message;
    EXPECT_EQ(texts_of(*doc), expected->at("paragraphs").get<Texts>()) << file;
    EXPECT_EQ(doc->summary.at("paragraphs"), expected->at("paragraphs").size()) << file;
  }
}

}  // namespace
}  // namespace tovalen

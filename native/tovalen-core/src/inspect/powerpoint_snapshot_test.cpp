/*
 * Tests the PowerPoint outline builder: the slide part names it accepts, the order and ids of
 * units from committed fixture decks, how text elements and alternate content are read, and the
 * classed error each bad package gives. Most cases go through inspect_document; the outline-text
 * cases call slide_outline_text directly, without a budget.
 */
#include "inspect/powerpoint_snapshot.h"

#include <gtest/gtest.h>

#include "inspect/inspect_document.h"
#include "inspect/office_snapshot_test_support.h"
#include "lib/json_text.h"
#include "lib/sha256.h"
#include "testing/temp_dir.h"

namespace tovalen {
namespace {

using testing::Texts;
using testing::office_fixture;
using testing::texts_of;

TEST(PowerPointSnapshot, SlidePartNumbers) {
  struct Case {
    std::string name;
    std::optional<std::uint32_t> number;
  } cases[] = {
      {"ppt/slides/slide1.xml", 1},
      {"ppt/slides/slide01.xml", 1},
      {"ppt/slides/slide+1.xml", 1},
      {"ppt/slides/slide10.xml", 10},
      {"ppt/slides/slide4294967295.xml", 4294967295u},
      {"ppt/slides/slide4294967296.xml", std::nullopt},
      {"ppt/slides/slide-1.xml", std::nullopt},
      {"ppt/slides/slide++1.xml", std::nullopt},
      {"ppt/slides/slide+.xml", std::nullopt},
      {"ppt/slides/slide.xml", std::nullopt},
      {"ppt/slides/slideX.xml", std::nullopt},
      {"ppt/slides/slide 1.xml", std::nullopt},
      {"ppt/slides/_rels/slide1.xml.rels", std::nullopt},
      {"ppt/slides/slide1.xml.rels", std::nullopt},
      {"ppt/slideLayouts/slideLayout1.xml", std::nullopt},
      {"ppt/notesSlides/notesSlide1.xml", std::nullopt},
      {"PPT/slides/slide1.xml", std::nullopt},
      {"ppt/slides/slide.xm", std::nullopt},
  };
  // Leading zeros and one "+" are accepted, and 4294967295 is the largest number. A negative,
  // doubled-plus, empty or non-digit number is refused, and so are a .rels name, another folder,
  // an upper-case prefix and a cut-off suffix.
  for (const Case& c : cases) EXPECT_EQ(slide_part_number(c.name), c.number) << c.name;
}

TEST(PowerPointSnapshot, SlidesFollowTheirPartNumbersAndJoinTheirRunsWithSpaces) {
  auto doc = inspect_document(office_fixture("outline.pptx"));
  ASSERT_TRUE(doc) << doc.error().message;
  EXPECT_EQ(doc->format, "pptx-outline");
  EXPECT_EQ(doc->shadow.granularity, "slide");
  // Package order is slide10, slide2, slide1, slide01, slide+1, ...: the three parts numbered 1
  // keep that order, and a blank run adds no extra space.
  EXPECT_EQ(texts_of(*doc), (Texts{"Plan A B", "Zero one", "Plus & one", "", "Ten", "Last"}));
  // A slide with no text still gives a unit (the empty fourth text), and the summary counts all
  // six.
  EXPECT_EQ(doc->summary, json({{"slides", 6}}));
  for (std::size_t i = 0; i < doc->units.size(); ++i) {
    const Unit& u = doc->units[i];
    // Ids and labels follow position after sorting, and kind comes from the id prefix.
    EXPECT_EQ(u.id, "slide:" + std::to_string(i + 1));
    EXPECT_EQ(u.kind, "slide");
    EXPECT_EQ(u.label, "幻灯片 " + std::to_string(i + 1));
    EXPECT_EQ(u.textSha256, sha256_hex(u.text));
  }

  // A package with no slide parts is no error: it gives zero units and a count of 0.
  auto none = inspect_document(office_fixture("no-slides.pptx"));
  ASSERT_TRUE(none) << none.error().message;
  EXPECT_TRUE(none->units.empty());
  EXPECT_EQ(none->summary, json({{"slides", 0}}));
}

TEST(PowerPointSnapshot, AShapeWrittenTwiceCountsOnceAndCdataIsText) {
  auto doc = inspect_document(office_fixture("alternate-content.pptx"));
  ASSERT_TRUE(doc) << doc.error().message;
  // The shape text written in both branches of the alternate content appears once.
  EXPECT_EQ(texts_of(*doc), (Texts{"Title Sales by region", "Plain & more"}));
}

// An a:t is taken wherever it sits, even inside a field. Blank and empty a:t elements add nothing,
// and loose text and p:notes content are dropped. References are decoded and pieces trimmed. CDATA
// stays as written and joins the text after it in the same a:t with no space. CR and CRLF become
// LF.
TEST(PowerPointSnapshot, OutlineTextTakesOnlyTextElements) {
  struct Case {
    std::string xml;
    std::string text;
  } cases[] = {
      {"<p:sld><a:t>Title</a:t><a:fld><a:t>1</a:t></a:fld></p:sld>", "Title 1"},
      {"<p:sld><a:t>  </a:t><a:t/><a:t>x</a:t></p:sld>", "x"},
      {"<p:sld>loose<a:p><a:r><a:rPr lang=\"en\"/><a:t> a &amp; b </a:t></a:r></a:p></p:sld>", "a & b"},
      {"<p:sld><p:notes>n</p:notes><a:t><![CDATA[as <it> &amp; stands ]]>kept</a:t></p:sld>",
       "as <it> &amp; stands kept"},
      {"<p:sld><a:t>one\r\ntwo\rthree</a:t></p:sld>", "one\ntwo\nthree"},
      {"<p:sld><mc:AlternateContent><mc:Choice Requires=\"a14\"><a:t>once</a:t></mc:Choice>"
       "<mc:Fallback><a:t>once</a:t></mc:Fallback></mc:AlternateContent></p:sld>",
       "once"},
  };
  for (const Case& c : cases) {
    auto text = slide_outline_text(c.xml);
    ASSERT_TRUE(text) << c.xml << ": " << text.error().message;
    EXPECT_EQ(*text, c.text) << c.xml;
  }
}

TEST(PowerPointSnapshot, BadPackagesAndPartsGiveTheirClassedErrorAndNoSnapshot) {
  testing::TempDir dir;
  struct Case {
    std::string path;
    std::string code;
    ErrorClass cls;
    std::string message;
  } cases[] = {
      {dir.write("empty.pptx", ""), "bad_archive", ErrorClass::Input, ""},
      {office_fixture("bad-slide-xml.pptx"), "bad_xml", ErrorClass::Internal, ""},
      {office_fixture("latin1-slide.pptx"), "bad_encoding", ErrorClass::Internal, "部件 ppt/slides/slide1.xml 不是合法 UTF-8"},
  };
  // An empty file is an input error, while bad slide XML and a slide part that is not UTF-8 are
  // internal errors; the encoding error names the part.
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

TEST(PowerPointSnapshot, AgreesWithTheTextOfALibreOfficeDeck) {
  const std::string file = "producer-libreoffice.pptx";
  auto expected = parse_json(testing::read_file(office_fixture(file + ".expected.json")));
  ASSERT_TRUE(expected);
  auto doc = inspect_document(office_fixture(file));
  ASSERT_TRUE(doc) << doc.error().message;
  // The expected file holds a "slides" array of texts in unit order.
  EXPECT_EQ(texts_of(*doc), expected->at("slides").get<Texts>());
}

}  // namespace
}  // namespace tovalen

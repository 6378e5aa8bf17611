/*
 * Tests xml_local_name and the two text passes on Word and shared-string markup. The tests cover
 * which character data reaches each paragraph, how legacy check boxes are shown, how Keep and Drop
 * treat empty targets, that malformed parts fail with no partial result, and that
 * count_xml_elements and ElementTally agree.
 */
#include "xml/xml_text_passes.h"

#include <gtest/gtest.h>

#include "xml/xml_name.h"

namespace tovalen {
namespace {

using PassTexts = std::vector<std::string>;

// Wraps body content in a declaration and the w:document and w:body elements, so each case is a
// whole document whose end tags close what it opens.
std::string body(std::string_view inner) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<w:document xmlns:w=\"w\"><w:body>" +
         std::string(inner) + "</w:body></w:document>";
}

TEST(XmlLocalName, IsThePartAfterTheLastColon) {
  struct Case {
    std::string raw;
    std::string local;
  } cases[] = {
      {"w:p", "p"}, {"a:p", "p"}, {"p", "p"}, {"x:y:t", "t"}, {"w:", ""}, {":t", "t"}, {"", ""},
      {"w:\xFF", ""},  // not UTF-8
  };
  // As the cases show, only the text after the last colon counts, so "w:" gives an empty name, and
  // a name holding the invalid byte 0xFF gives the empty text too.
  for (const Case& c : cases) EXPECT_EQ(xml_local_name(c.raw), c.local) << c.raw;
}

TEST(CollectElementTexts, ParagraphsOfWordBodies) {
  // In the text-box case the inner w:p elements are targets inside the outer one, so their text
  // joins "Outer" as the single entry "OuterIn1In2" rather than three entries.
  struct Case {
    std::string name;
    // In the line-end case, literal CR LF and a lone CR become line feeds, CR LF inside CDATA does
    // too, and the referenced &#13; stays a carriage return.
    std::string inner;
    // The alternate-content case keeps one branch at each level, giving "ABC". In the ruby case
    // the second paragraph holds only a reading and an empty base, so it trims to nothing and is
    // dropped.
    PassTexts texts;
  } cases[] = {
      {"runs joined, outer space trimmed",
       "<w:p><w:r><w:t>Hello</w:t></w:r><w:r><w:t xml:space=\"preserve\"> world </w:t></w:r></w:p>",
       {"Hello world"}},
      {"tab, break and deleted text give nothing",
       "<w:p><w:r><w:tab/><w:br/><w:delText>gone</w:delText></w:r></w:p><w:p/>", {}},
      {"empty paragraphs take no entry",
       "<w:p><w:r><w:t>A</w:t></w:r></w:p><w:p/><w:p><w:r><w:t>  </w:t></w:r></w:p>"
       "<w:p><w:r><w:t>B</w:t></w:r></w:p>",
       {"A", "B"}},
      {"table cells in document order",
       "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>a1</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>b1</w:t></w:r></w:p>"
       "</w:tc></w:tr></w:tbl>",
       {"a1", "b1"}},
      {"text box paragraphs join the outer paragraph",
       "<w:p><w:r><w:t>Outer</w:t></w:r><w:r><w:pict><v:shape><v:textbox><w:txbxContent>"
       "<w:p><w:r><w:t>In1</w:t></w:r></w:p><w:p><w:r><w:t>In2</w:t></w:r></w:p>"
       "</w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>",
       {"OuterIn1In2"}},
      {"tracked insertion shows, deletion does not",
       "<w:p><w:ins w:id=\"1\"><w:r><w:t>X</w:t></w:r></w:ins><w:del w:id=\"2\"><w:r><w:delText>Y</w:delText>"
       "</w:r></w:del><w:r><w:instrText>PAGE</w:instrText></w:r></w:p>",
       {"X"}},
      {"drawing text (a:t) counts inside a paragraph",
       "<w:p><w:r><w:drawing><a:p><a:r><a:t>chart title</a:t></a:r></a:p></w:drawing></w:r></w:p>",
       {"chart title"}},
      {"entities decoded, CDATA taken as it stands, comments skipped",
       "<w:p><w:r><w:t>A &amp; B &#x4E2D;<!-- note --><![CDATA[ raw &amp; ]]>&lt;end&gt;</w:t></w:r></w:p>",
       {"A & B 中 raw &amp; <end>"}},
      {"literal CR LF and CR read as line feeds, a referenced CR kept",
       "<w:p><w:r><w:t>a\r\nb\rc&#13;d<![CDATA[\r\ne]]></w:t></w:r></w:p>", {"a\nb\nc\rd\ne"}},
      {"one branch of alternate content, nested ones included",
       "<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:t>A</w:t>"
       "<mc:AlternateContent><mc:Choice Requires=\"x\"><w:t>B</w:t></mc:Choice><mc:Fallback><w:t>b</w:t>"
       "</mc:Fallback></mc:AlternateContent></mc:Choice><mc:Fallback><w:t>a</w:t><w:t>b</w:t></mc:Fallback>"
       "</mc:AlternateContent><w:t>C</w:t></w:r></w:p>",
       {"ABC"}},
      {"text outside t elements is ignored", "<w:p>loose<w:r>text<w:t>kept</w:t></w:r></w:p>", {"kept"}},
      {"Unicode white space is trimmed",
       "<w:p><w:r><w:t>\xE3\x80\x80\xC2\xA0mid\xE3\x80\x80</w:t></w:r></w:p>", {"mid"}},
      {"a ruby's base text is read, its reading is not",
       "<w:p><w:r><w:ruby><w:rubyPr/><w:rt><w:r><w:t>とうきょう</w:t></w:r></w:rt><w:rubyBase><w:r><w:t>東京</w:t>"
       "</w:r></w:rubyBase></w:ruby></w:r><w:r><w:t>です</w:t></w:r></w:p><w:p><w:r><w:ruby><w:rt><w:r><w:t>よみ"
       "</w:t></w:r></w:rt><w:rubyBase/></w:ruby></w:r></w:p><w:p><w:r><w:t>next</w:t></w:r></w:p>",
       {"東京です", "next"}},
  };
  for (const Case& c : cases) {
    auto r = collect_element_texts(body(c.inner), "p");
    ASSERT_TRUE(r) << c.name << ": " << r.error().message;
    EXPECT_EQ(*r, c.texts) << c.name;
  }
}

// A legacy form check box holds no character of its own: its state is read from w:checked,
// else w:default, and shown where the field begins, as a content control's character is.
TEST(CollectElementTexts, LegacyCheckBoxesShowTheirState) {
  // Builds one legacy field: a begin fldChar holding w:ffData with the given state, the
  // FORMCHECKBOX instruction, separate and end, then a run with a space and the label. The
  // expected text puts the box character before that space.
  const auto legacy = [](std::string_view state, std::string_view label) {
    return "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name w:val=\"Check1\"/><w:enabled/>"
           "<w:checkBox><w:sizeAuto/>" + std::string(state) + "</w:checkBox></w:ffData></w:fldChar></w:r>"
           "<w:r><w:instrText xml:space=\"preserve\"> FORMCHECKBOX </w:instrText></w:r>"
           "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
           "<w:r><w:t xml:space=\"preserve\"> " + std::string(label) + "</w:t></w:r></w:p>";
  };
  // As the cases show, w:checked decides when present (bare means on, "false" off), else
  // w:default; on/off spellings are read, and a box with neither shows ☐. A content control shows
  // only its own w:t.
  struct Case {
    std::string name;
    std::string inner;
    PassTexts texts;
  } cases[] = {
      {"checked", legacy("<w:default w:val=\"0\"/><w:checked/>", "已领取工牌"), {"☒ 已领取工牌"}},
      {"not checked", legacy("<w:default w:val=\"0\"/>", "已开通邮箱"), {"☐ 已开通邮箱"}},
      {"the default when nothing is checked", legacy("<w:default w:val=\"1\"/>", "a"), {"☒ a"}},
      {"checked set off overrides the default", legacy("<w:default/><w:checked w:val=\"false\"/>", "b"), {"☐ b"}},
      {"on/off spellings", legacy("<w:default w:val=\"off\"/><w:checked w:val=\"on\"/>", "c"), {"☒ c"}},
      {"a box with no state, and two boxes in one paragraph",
       "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:checkBox/></w:ffData></w:fldChar></w:r>"
       "<w:r><w:t>x </w:t></w:r><w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:checkBox>"
       "<w:default w:val=\"true\"/></w:checkBox></w:ffData></w:fldChar></w:r><w:r><w:t>y</w:t></w:r></w:p>",
       {"☐x ☒y"}},
      {"a content control's box is its own character",
       "<w:p><w:sdt><w:sdtPr><w14:checkbox><w14:checked w14:val=\"1\"/></w14:checkbox></w:sdtPr><w:sdtContent>"
       "<w:r><w:t>☒</w:t></w:r></w:sdtContent></w:sdt><w:r><w:t xml:space=\"preserve\"> z</w:t></w:r></w:p>",
       {"☒ z"}},
      {"a checkBox outside form data is no box", "<w:p><w:r><w:checkBox/><w:t>t</w:t></w:r></w:p>", {"t"}},
  };
  for (const Case& c : cases) {
    auto r = collect_element_texts(body(c.inner), "p");
    ASSERT_TRUE(r) << c.name << ": " << r.error().message;
    EXPECT_EQ(*r, c.texts) << c.name;
  }
  // An unquoted attribute value in the box's state fails the whole pass as bad_xml_attribute,
  // rather than being read as an unchecked box.
  auto bad = collect_element_texts(body(legacy("<w:checked w:val=oops/>", "d")), "p");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().code, "bad_xml_attribute");
}

TEST(CollectElementTexts, SharedStringsKeepOneEntryPerElement) {
  const std::string sst =
      "<sst xmlns=\"x\" count=\"5\"><si><t></t></si><si/><si><t>two</t></si>"
      "<si><r><rPr><b/></rPr><t>Hel</t></r><r><t>lo</t></r><rPh><t>ph</t></rPh></si><si><t> </t></si></sst>";
  // Keep gives one entry per si, five in all: the empty element and the lone space both give "",
  // and the phonetic run's t text "ph" is read as well.
  auto keep = collect_element_texts(sst, "si", EmptyTargets::Keep);
  ASSERT_TRUE(keep) << keep.error().message;
  EXPECT_EQ(*keep, (PassTexts{"", "", "two", "Helloph", ""}));
  // Drop keeps only the two entries with text left after trimming.
  auto drop = collect_element_texts(sst, "si");
  ASSERT_TRUE(drop);
  EXPECT_EQ(*drop, (PassTexts{"two", "Helloph"}));
}

// Each part must fail as an internal bad_xml. Undefined entities and entities from the document
// type both fail, and a scanner fault fails the call even after a paragraph was already collected.
TEST(CollectElementTexts, FailsWithoutPartialResults) {
  struct Case {
    std::string name;
    std::string xml;
  } cases[] = {
      {"undefined entity", body("<w:p><w:r><w:t>a&nbsp;b</w:t></w:r></w:p>")},
      {"entity from the document type is not honoured",
       "<!DOCTYPE d [<!ENTITY x \"boom\">]><w:document><w:p><w:r><w:t>&x;</w:t></w:r></w:p></w:document>"},
      {"mismatch where nothing is collected", body("<w:p><w:r><w:t>ok</w:t></w:r></w:p><w:sectPr></w:pgSz>")},
      {"unclosed element", "<w:document><w:body><w:p><w:r><w:t>cut</w:t></w:r>"},
      {"end tag with nothing open", body("") + "</w:body>"},
  };
  for (const Case& c : cases) {
    auto r = collect_element_texts(c.xml, "p");
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().code, "bad_xml") << c.name;
    EXPECT_EQ(r.error().cls, ErrorClass::Internal) << c.name;
  }
}

TEST(CountXmlElements, CountsStartAndEmptyTagsWhereverTheyStand) {
  // Nested tables count 2, and the empty w:ins in run properties plus the w:ins around the run
  // count 2. "w:tbl" counts 0 because only local names are compared, and "tb" shows there is no
  // prefix matching.
  const std::string xml = body(
      "<w:tbl><w:tr><w:tc><w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl></w:tc></w:tr></w:tbl>"
      "<w:p><w:pPr><w:rPr><w:ins w:id=\"3\"/></w:rPr></w:pPr><w:ins w:id=\"4\"><w:r><w:t>x</w:t></w:r></w:ins>"
      "<w:del w:id=\"5\"><w:r><w:delText>y</w:delText></w:r></w:del></w:p><w:tblGrid/>");
  struct Case {
    std::string name;
    std::uint64_t count;
  } cases[] = {{"tbl", 2}, {"ins", 2}, {"del", 1}, {"p", 2}, {"delText", 1}, {"tb", 0}, {"w:tbl", 0}};
  std::vector<std::string_view> names;
  for (const Case& c : cases) names.push_back(c.name);
  // The tally filled by one collect_element_texts walk must match a separate count_xml_elements
  // pass for every name.
  ElementTally tally(names);
  ASSERT_TRUE(collect_element_texts(xml, "p", EmptyTargets::Drop, &tally));
  for (const Case& c : cases) {
    auto r = count_xml_elements(xml, c.name);
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(*r, c.count) << c.name;
    EXPECT_EQ(tally.count(c.name), c.count) << "tallied " << c.name;
  }
  // A mismatched end tag makes the count fail instead of returning the count so far.
  auto broken = count_xml_elements("<w:tbl></w:tr>", "tbl");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().code, "bad_xml");
}

}  // namespace
}  // namespace tovalen

/*
 * Tests the two checks of xml_chars.h. first_non_xml_char is run on raw UTF-8 strings and
 * code_point_name on its formatting. non_xml_char_in_document is run on whole documents, where a
 * bad character may stand literally or as a character reference, and where a scan that fails must
 * come back as bad_xml or bad_xml_attribute.
 */
#include "xml/xml_chars.h"

#include <gtest/gtest.h>

namespace tovalen {
namespace {

TEST(XmlChars, LiteralCharactersOutsideXml10AreFound) {
  // Each case pairs UTF-8 text with the code point expected first, or nullopt when every character
  // is allowed; the NUL case is built with an explicit length so the string keeps its embedded
  // zero byte.
  struct Case {
    std::string text;
    std::optional<char32_t> first;
  } cases[] = {
      {"ok\t\r\n中😀\x7F", std::nullopt},  // DEL and the C1 controls are allowed
      {"\xEF\xBF\xBD", std::nullopt},      // U+FFFD
      {std::string("a\0b", 3), U'\0'},
      {"a\x01", U'\x01'},
      {"\x0B\x0C", U'\x0B'},
      {"\x1F", U'\x1F'},
      {"x\xEF\xBF\xBE", U'\xFFFE'},
      {"\xEF\xBF\xBF", U'\xFFFF'},
  };
  for (const Case& c : cases) EXPECT_EQ(first_non_xml_char(c.text), c.first) << c.text;
  EXPECT_EQ(code_point_name(U'\x01'), "U+0001");
  EXPECT_EQ(code_point_name(U'\xFFFE'), "U+FFFE");
}

TEST(XmlChars, DocumentsAreCheckedForLiteralsAndCharacterReferences) {
  struct Case {
    std::string name;
    std::string xml;
    std::optional<std::string> found;
  } cases[] = {
      {"allowed references", "<a v=\"&#9;\">&#xA;&#13;&#x20;&#xD7FF;&#xE000;&#xFFFD;&#x1F600;&#x10FFFF;&amp;</a>",
       std::nullopt},
      {"literal control in text", "<a>x\x01y</a>", "U+0001"},
      {"literal control in a comment", "<a><!-- \x0B --></a>", "U+000B"},
      {"literal U+FFFE in an attribute", "<a v=\"\xEF\xBF\xBE\"/>", "U+FFFE"},
      {"decimal reference in text", "<a>ok &#1; no</a>", "&#1;"},
      {"NUL as a hex reference", "<a>&#x0;</a>", "&#x0;"},
      {"vertical tab with leading zeros", "<a>&#0011;</a>", "&#0011;"},
      {"U+FFFF", "<a>&#xFFFF;</a>", "&#xFFFF;"},
      {"a surrogate", "<a>&#xD800;</a>", "&#xD800;"},
      {"past U+10FFFF", "<a>&#x110000;</a>", "&#x110000;"},
      {"far past U+10FFFF", "<a>&#99999999999999999999;</a>", "&#99999999999999999999;"},
      {"reference in an attribute value", "<a><b v='x&#x1F;'/></a>", "&#x1F;"},
      {"the first bad one after good ones", "<a>&#65;&#x42;&#2;&#3;</a>", "&#2;"},
      // Inside these "&#1;" is plain text, not a reference.
      {"CDATA section", "<a><![CDATA[&#1;]]></a>", std::nullopt},
      {"comment", "<a><!-- &#1; --></a>", std::nullopt},
  };
  // SCOPED_TRACE names the case in any failure, and ASSERT_TRUE stops the case when the scan
  // itself fails, printing that error's message before *found is read.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto found = non_xml_char_in_document(c.xml);
    ASSERT_TRUE(found) << found.error().message;
    EXPECT_EQ(*found, c.found);
  }

  // An element left open fails as bad_xml and an attribute value without quotes fails as
  // bad_xml_attribute; neither is reported as a clean document.
  auto unclosed = non_xml_char_in_document("<a>&#65;");
  ASSERT_FALSE(unclosed);
  EXPECT_EQ(unclosed.error().code, "bad_xml");
  auto bad_attribute = non_xml_char_in_document("<a v=1/>");
  ASSERT_FALSE(bad_attribute);
  EXPECT_EQ(bad_attribute.error().code, "bad_xml_attribute");
}

}  // namespace
}  // namespace tovalen

/*
 * Tests XmlScanner through scan_all, which drains a scanner into its events or its first error
 * message. The tests cover the kind, name, slices and offsets of each event on a document that
 * holds every kind of markup, the attributes of empty-element tags, each fault's message and
 * offset, the nesting bound, and behaviour after an error and at the end.
 */
#include "xml/xml_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovalen {
namespace {

using K = XmlEventKind;

// Every event until the end or the first error (returned as its message).
struct Scan {
  std::vector<XmlEvent> events;
  std::string error;
};

// Every error is also checked to be an internal bad_xml, so each failing case asserts the class
// and the code as well as the message.
Scan scan_all(std::string_view xml) {
  Scan out;
  XmlScanner scanner(xml);
  while (true) {
    auto e = scanner.next();
    if (!e) {
      EXPECT_EQ(e.error().code, "bad_xml");
      EXPECT_EQ(e.error().cls, ErrorClass::Internal);
      out.error = e.error().message;
      return out;
    }
    if (e->kind == K::EndOfInput) return out;
    out.events.push_back(*e);
  }
}

TEST(XmlScanner, EventsCarryTheirKindsNamesAndByteOffsets) {
  // The byte-order mark comes out as a Text event. The document type holds a quoted ">" and a "]"
  // and ">" inside a comment, and the start tag holds a quoted ">", so any rule that ends a markup
  // too early would be caught.
  const std::string xml =
      "\xEF\xBB\xBF<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY e \"a>b\"><!-- ] > -->]>"
      "<w:p a=\"x>y\" b='1'>Hi &amp; <w:r/><!--c--><![CDATA[<z>]]><?pi data?></w:p >";
  const Scan s = scan_all(xml);
  ASSERT_EQ(s.error, "");
  struct Expect {
    K kind;
    std::string raw;
    std::string name;
    std::string attributes;
    std::string content;
  } expected[] = {
      {K::Text, "\xEF\xBB\xBF", "", "", "\xEF\xBB\xBF"},
      {K::Declaration, "<?xml version=\"1.0\"?>", "xml", "", "xml version=\"1.0\""},
      {K::Doctype, "<!DOCTYPE d [<!ENTITY e \"a>b\"><!-- ] > -->]>", "", "",
       " d [<!ENTITY e \"a>b\"><!-- ] > -->]"},
      {K::StartTag, "<w:p a=\"x>y\" b='1'>", "w:p", " a=\"x>y\" b='1'", ""},
      {K::Text, "Hi &amp; ", "", "", "Hi &amp; "},
      {K::EmptyTag, "<w:r/>", "w:r", "", ""},
      {K::Comment, "<!--c-->", "", "", "c"},
      {K::Cdata, "<![CDATA[<z>]]>", "", "", "<z>"},
      {K::ProcessingInstruction, "<?pi data?>", "pi", "", "pi data"},
      {K::EndTag, "</w:p >", "w:p", "", ""},
  };
  ASSERT_EQ(s.events.size(), std::size(expected));
  for (std::size_t i = 0; i < s.events.size(); ++i) {
    const XmlEvent& e = s.events[i];
    const Expect& x = expected[i];
    EXPECT_EQ(e.kind, x.kind) << i;
    EXPECT_EQ(e.raw, x.raw) << i;
    EXPECT_EQ(xml.substr(e.begin, e.end - e.begin), x.raw) << i;  // offsets address the same bytes
    EXPECT_EQ(e.name, x.name) << i;
    EXPECT_EQ(e.attributes, x.attributes) << i;
    EXPECT_EQ(e.content, x.content) << i;
    if (i > 0) {
      EXPECT_EQ(e.begin, s.events[i - 1].end) << i;  // nothing is left out between events
    }
  }
}

TEST(XmlScanner, EmptyElementAttributesStopBeforeTheSlash) {
  const Scan s = scan_all("<a/><b x='1' /><c\n/>");
  ASSERT_EQ(s.error, "");
  ASSERT_EQ(s.events.size(), 3u);
  for (const XmlEvent& e : s.events) EXPECT_EQ(e.kind, K::EmptyTag);
  EXPECT_EQ(s.events[0].attributes, "");
  EXPECT_EQ(s.events[1].attributes, " x='1' ");
  EXPECT_EQ(s.events[2].attributes, "\n");
}

TEST(XmlScanner, MalformedInputIsACleanErrorAtItsOffset) {
  // Offsets in the messages: a tag that is not ended faults at its "<"; a stray "<" or extra
  // content faults at that byte; a mismatch faults at the end tag's "<"; an element left open
  // faults at the input's size, 17 for "<w:body><w:p>text".
  struct Case {
    std::string xml;
    std::string message;
  } cases[] = {
      {"<a><!-- never closed </a>", "XML 解析失败：位置 3：注释没有结束"},
      {"<a><![CDATA[ never closed </a>", "XML 解析失败：位置 3：CDATA 段没有结束"},
      {"<?xml version='1.0'", "XML 解析失败：位置 0：处理指令没有结束"},
      {"<!DOCTYPE d [ <!ENTITY x 'y'> ", "XML 解析失败：位置 0：文档类型声明没有结束"},
      {"<!DOCTYPE d [ <!-- ", "XML 解析失败：位置 0：文档类型声明没有结束"},
      {"<a b=\"1>text</a>", "XML 解析失败：位置 0：标签 “<a>” 没有结束"},
      {"<a", "XML 解析失败：位置 0：标签 “<a>” 没有结束"},
      {"<w:p <w:r>", "XML 解析失败：位置 5：标签 “<w:p>” 中出现“<”"},
      {"<a></a", "XML 解析失败：位置 3：结束标签 “</a>” 没有结束"},
      {"<a></a b>", "XML 解析失败：位置 7：结束标签 “</a>” 中有多余内容"},
      {"<a></b>", "XML 解析失败：位置 3：结束标签 “</b>” 与起始标签 “<a>” 不匹配"},
      {"<a><b></a></b>", "XML 解析失败：位置 6：结束标签 “</a>” 与起始标签 “<b>” 不匹配"},
      {"</a>", "XML 解析失败：位置 0：结束标签 “</a>” 之前没有打开的元素"},
      {"<a/></a>", "XML 解析失败：位置 4：结束标签 “</a>” 之前没有打开的元素"},
      {"<w:body><w:p>text", "XML 解析失败：位置 17：元素 “<w:p>” 没有结束"},
      {"<a>x<", "XML 解析失败：位置 4：“<” 之后没有内容"},
      {"<>", "XML 解析失败：位置 0：“<” 之后缺少元素名"},
      {"< a>", "XML 解析失败：位置 0：“<” 之后缺少元素名"},
      {"<a></>", "XML 解析失败：位置 3：“</” 之后缺少元素名"},
      {"<a\"b>", "XML 解析失败：位置 2：元素名中出现“\"”"},
      {"<!ELEMENT a ANY>", "XML 解析失败：位置 0：无法识别的标记 “<!ELEMENT a …”"},
  };
  for (const Case& c : cases) EXPECT_EQ(scan_all(c.xml).error, c.message) << c.xml;
}

TEST(XmlScanner, NestingIsBoundedWithoutRecursion) {
  std::string ok;
  for (std::size_t i = 0; i < kMaxXmlDepth; ++i) ok += "<a>";
  for (std::size_t i = 0; i < kMaxXmlDepth; ++i) ok += "</a>";
  EXPECT_EQ(scan_all(ok).error, "");

  std::string deep;
  for (int i = 0; i < 1'000'000; ++i) deep += "<a>";
  // Each "<a>" takes three bytes, so the start tag that would open element 4097 begins at 4096 × 3
  // = 12288, the offset the message names; the scan stops there instead of reading a million tags.
  EXPECT_EQ(scan_all(deep).error,
            "XML 解析失败：位置 " + std::to_string(kMaxXmlDepth * 3) + "：元素嵌套超过 4096 层");
}

TEST(XmlScanner, StopsForGoodAfterAnErrorAndRepeatsEndOfInput) {
  // The first call fails on an end tag with nothing open. The second call fails too, though "<b/>"
  // would scan, because the scanner stays stopped.
  XmlScanner broken("</a><b/>");
  EXPECT_FALSE(broken.next());
  EXPECT_FALSE(broken.next());

  XmlScanner fine("<a>x</a>");
  // Three events (start, text, end) leave depth 0, and later calls keep giving EndOfInput at
  // offset 8, the input's size.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(fine.next());
  EXPECT_EQ(fine.depth(), 0u);
  for (int i = 0; i < 2; ++i) {
    auto e = fine.next();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind, K::EndOfInput);
    EXPECT_EQ(e->begin, 8u);
  }
  XmlScanner empty("");
  auto e = empty.next();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->kind, K::EndOfInput);
}

}  // namespace
}  // namespace tovalen

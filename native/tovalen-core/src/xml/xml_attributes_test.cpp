/*
 * Tests attribute lookup on tags read by XmlScanner: values found, absent, quoted either way,
 * decoded and duplicated, and the failing cases. Other tests check that a fault's message names
 * the attribute and its offset in the part. They also check that XmlAttributeReader gives raw
 * values that point into the part's own buffer.
 */
#include "xml/xml_attributes.h"

#include <gtest/gtest.h>

namespace tovalen {
namespace {

// The first event of `xml`, which the cases make a start or empty-element tag.
XmlEvent first_tag(std::string_view xml) {
  XmlScanner scanner(xml);
  auto e = scanner.next();
  // A scan failure is flagged here and a default event is returned, so the case still runs against
  // a tag holding nothing.
  EXPECT_TRUE(e) << xml;
  return e ? *e : XmlEvent{};
}

TEST(XmlAttributes, LookupWalksInOrderAndStopsAtTheFirstMatch) {
  struct Case {
    std::string tag;
    std::string name;
    std::optional<std::string> value;  // none: absent
    // When empty the lookup must succeed; otherwise it must fail with this code and with
    // ErrorClass::Internal.
    std::string error;                 // code when the lookup fails
  } cases[] = {
      {"<c r=\"A1\" t=\"s\">", "r", "A1", ""},
      {"<c r=\"A1\" t=\"s\">", "t", "s", ""},
      {"<c r=\"A1\"/>", "t", std::nullopt, ""},
      {"<c/>", "r", std::nullopt, ""},
      {"<c  r = 'B2'\n\tt=\"n\" >", "r", "B2", ""},
      {"<w:t xml:space=\"preserve\">", "space", std::nullopt, ""},  // keys match with their prefix
      {"<w:t xml:space=\"preserve\">", "xml:space", "preserve", ""},
      {"<sheet name=\"A &amp; B\"/>", "name", "A & B", ""},
      {"<sheet name=\"&#x6570;&#x636E;\"/>", "name", "数据", ""},
      {"<sheet name=\"\"/>", "name", "", ""},
      {"<sheet name=\"a\" name=\"b\"/>", "name", "a", ""},
      {"<a v='say \"hi\"'>", "v", "say \"hi\"", ""},
      // Nothing after the match is examined, so a broken attribute there does not matter.
      {"<c r=\"A1\" t=s>", "r", "A1", ""},
      {"<c r=\"A1\" t=s>", "t", std::nullopt, "bad_xml_attribute"},
      {"<c x=1 r=\"A1\">", "r", std::nullopt, "bad_xml_attribute"},
      {"<c checked r=\"A1\">", "r", std::nullopt, "bad_xml_attribute"},
      {"<c a=\"1\"b=\"2\">", "b", std::nullopt, "bad_xml_attribute"},
      {"<c =\"1\">", "r", std::nullopt, "bad_xml_attribute"},
      {"<c r=\"A1\"/ >", "x", std::nullopt, "bad_xml_attribute"},
      {"<sheet name=\"a&nbsp;b\"/>", "name", std::nullopt, "bad_xml"},
  };
  // Order decides the outcome: looking up r in <c r="A1" t=s> succeeds because t=s is never read.
  // Looking up r in <c x=1 r="A1"> fails because x=1 stands before it.
  for (const Case& c : cases) {
    auto r = xml_attribute_value(first_tag(c.tag), c.name);
    if (!c.error.empty()) {
      ASSERT_FALSE(r) << c.tag << " " << c.name;
      EXPECT_EQ(r.error().code, c.error) << c.tag;
      EXPECT_EQ(r.error().cls, ErrorClass::Internal) << c.tag;
      continue;
    }
    ASSERT_TRUE(r) << c.tag << " " << c.name << ": " << r.error().message;
    EXPECT_EQ(*r, c.value) << c.tag << " " << c.name;
  }
}

TEST(XmlAttributes, ErrorsNameTheAttributeAndItsOffsetInThePart) {
  XmlScanner scanner("<root><c r=\"A1\" t=s/></root>");
  // The first event is <root>; the second is the c tag, beginning at part offset 6.
  ASSERT_TRUE(scanner.next());
  auto cell = scanner.next();
  ASSERT_TRUE(cell);
  auto r = xml_attribute_value(*cell, "t");
  ASSERT_FALSE(r);
  // Position 16 is where key t starts in the part: 6 for "<root>", then 10 more bytes before the
  // t.
  EXPECT_EQ(r.error().message, "XML 属性解析失败：位置 16：属性 t 的值没有加引号");
}

TEST(XmlAttributes, ReaderGivesRawValuesAsSlicesOfThePart) {
  // The single-quoted w:author value keeps its reference undecoded, as the raw value checked below
  // shows.
  const std::string xml = "<w:ins w:id=\"7\" w:author='A &amp; B'>";
  XmlScanner scanner(xml);
  auto tag = scanner.next();
  ASSERT_TRUE(tag);
  XmlAttributeReader reader(*tag);
  std::vector<std::pair<std::string_view, std::string_view>> seen;
  while (true) {
    auto a = reader.next();
    ASSERT_TRUE(a);
    if (!a->has_value()) break;
    seen.emplace_back((*a)->key, (*a)->raw_value);
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, "w:id");
  EXPECT_EQ(seen[1].second, "A &amp; B");
  // The pointer difference shows that w:id's raw value is a view into xml itself, starting at the
  // '7'.
  EXPECT_EQ(static_cast<std::size_t>(seen[0].second.data() - xml.data()), xml.find('7'));
}

}  // namespace
}  // namespace tovalen

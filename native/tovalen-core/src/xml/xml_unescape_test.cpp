/*
 * Checks the decoder from outside with three tests: one table of inputs that must decode to exact
 * bytes, one of references that must be refused with their exact bad_xml message, and one call
 * that appends to a buffer that already holds text.
 */
#include "xml/xml_unescape.h"

#include <gtest/gtest.h>

namespace tovalen {
namespace {

// Leading zeros add nothing, so &#0000065; is 65, 'A'; &#x10FFFF; is the highest reference
// accepted; and a decoded '&' is never read again, because the scan resumes after the reference's
// ';'.
TEST(XmlUnescape, DecodesThePredefinedEntitiesAndCharacterReferences) {
  struct Case {
    std::string raw;
    std::string text;
  } cases[] = {
      {"", ""},
      {"plain  text\n", "plain  text\n"},
      {"&amp;&lt;&gt;&quot;&apos;", "&<>\"'"},
      {"A &amp;amp; B", "A &amp; B"},  // decoded once, never twice
      {"&#65;&#x42;&#x4a;", "ABJ"},
      {"&#20013;&#x6587;", "中文"},
      {"&#x1F600;", "\xF0\x9F\x98\x80"},
      {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
      {"&#0000065;", "A"},
  };
  for (const Case& c : cases) {
    auto r = unescape_xml(c.raw);
    ASSERT_TRUE(r) << c.raw << ": " << r.error().message;
    EXPECT_EQ(*r, c.text) << c.raw;
  }
}

// &AMP; fails because entity names match case by case. A ';' more than 32 bytes after the '&'
// counts as missing, and that message quotes only the first 16 bytes, "& long text that".
TEST(XmlUnescape, RefusesEveryOtherReference) {
  struct Case {
    std::string raw;
    std::string message;
  } cases[] = {
      {"a&nbsp;b", "XML 解析失败：未定义的实体引用 &nbsp;"},
      {"&copy;", "XML 解析失败：未定义的实体引用 &copy;"},
      {"&AMP;", "XML 解析失败：未定义的实体引用 &AMP;"},
      {"&;", "XML 解析失败：未定义的实体引用 &;"},
      {"fish & chips", "XML 解析失败：实体引用缺少结尾的分号：& chips"},
      {"&amp", "XML 解析失败：实体引用缺少结尾的分号：&amp"},
      {"& long text that runs on and on until; finally",
       "XML 解析失败：实体引用缺少结尾的分号：& long text that…"},
      {"&#;", "XML 解析失败：无效的字符引用 &#;"},
      {"&#x;", "XML 解析失败：无效的字符引用 &#x;"},
      {"&#0;", "XML 解析失败：无效的字符引用 &#0;"},
      {"&#xD800;", "XML 解析失败：无效的字符引用 &#xD800;"},
      {"&#x110000;", "XML 解析失败：无效的字符引用 &#x110000;"},
      {"&#99999999999999999999;", "XML 解析失败：无效的字符引用 &#99999999999999999999;"},
      {"&#-1;", "XML 解析失败：无效的字符引用 &#-1;"},
      {"&#12a;", "XML 解析失败：无效的字符引用 &#12a;"},
      {"&#X41;", "XML 解析失败：无效的字符引用 &#X41;"},  // only a lower-case x marks hexadecimal
  };
  for (const Case& c : cases) {
    auto r = unescape_xml(c.raw);
    ASSERT_FALSE(r) << c.raw;
    EXPECT_EQ(r.error().code, "bad_xml") << c.raw;
    EXPECT_EQ(r.error().cls, ErrorClass::Internal) << c.raw;
    EXPECT_EQ(r.error().message, c.message) << c.raw;
  }
}

// The default AsWritten mode is used, and the text the buffer held stays in front.
TEST(XmlUnescape, AppendsAfterWhatTheBufferHolds) {
  std::string buffer = "Hello";
  ASSERT_TRUE(append_unescaped(buffer, " &amp; world"));
  EXPECT_EQ(buffer, "Hello & world");
}

}  // namespace
}  // namespace tovalen

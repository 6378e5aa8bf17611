#include "inspect/shared_strings.h"

#include <gtest/gtest.h>

namespace tovalen {
namespace {

using SharedTexts = std::vector<std::string>;

TEST(SharedStrings, OneUntrimmedEntryPerElementWithoutPhoneticGuides) {
  struct Case {
    std::string name;
    std::string sst;
    SharedTexts table;
  } cases[] = {
      {"empty entries count, runs join, white space kept",
       "<sst xmlns=\"x\"><si><t></t></si><si/><si><t>two</t></si>"
       "<si><r><rPr><b/></rPr><t>Hel</t></r><r><t>lo</t></r></si><si><t> </t></si></sst>",
       {"", "", "two", "Hello", " "}},
      {"the reading of a phonetic guide is no part of the value",
       "<sst><si><t>株式会社</t><rPh sb=\"0\" eb=\"4\"><t>カブシキカイシャ</t></rPh><phoneticPr fontId=\"1\"/></si>"
       "<si><r><t>東</t></r><rPh sb=\"0\" eb=\"1\"><t>トウ</t></rPh><r><t>京</t></r></si></sst>",
       {"株式会社", "東京"}},
      {"CDATA as it stands, line ends normalized",
       "<sst><si><t><![CDATA[R&D &amp;]]></t></si><si><t>a\r\nb\rc&#13;</t></si></sst>", {"R&D &amp;", "a\nb\nc\r"}},
      {"one branch of alternate content",
       "<sst xmlns:mc=\"m\"><mc:AlternateContent><mc:Choice Requires=\"x\"><si><t>new</t></si></mc:Choice>"
       "<mc:Fallback><si><t>old</t></si></mc:Fallback></mc:AlternateContent><si><t>next</t></si></sst>",
       {"new", "next"}},
  };
  for (const Case& c : cases) {
    auto table = read_shared_strings(c.sst);
    ASSERT_TRUE(table) << c.name << ": " << table.error().message;
    EXPECT_EQ(*table, c.table) << c.name;
  }
  EXPECT_EQ(read_shared_strings("<sst><si><t>&nbsp;</t></si></sst>").error().code, "bad_xml");
}

}  // namespace
}  // namespace tovalen

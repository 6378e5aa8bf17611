/*
 * Checks that both readers of the shared-string table give the same entries. It also checks that
 * the view reader points into the markup exactly for texts that stand there as one plain run,
 * while charging the budget just as the copying reader does.
 */
#include "inspect/shared_strings.h"

#include <gtest/gtest.h>

#include <functional>

namespace tovalen {
namespace {

using SharedTexts = std::vector<std::string>;

TEST(SharedStrings, OneUntrimmedEntryPerElementWithoutPhoneticGuides) {
  // In the CDATA case, &amp; inside CDATA stays literal. The reference &#13; yields a CR that is
  // kept, while the literal CR and CRLF become LF.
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
  // Every case is read both ways and must give the same table.
  for (const Case& c : cases) {
    auto table = read_shared_strings(c.sst);
    ASSERT_TRUE(table) << c.name << ": " << table.error().message;
    EXPECT_EQ(*table, c.table) << c.name;
    auto views = read_shared_string_views(c.sst);
    ASSERT_TRUE(views) << c.name << ": " << views.error().message;
    EXPECT_EQ(SharedTexts(views->texts.begin(), views->texts.end()), c.table) << c.name;
  }
  EXPECT_EQ(read_shared_strings("<sst><si><t>&nbsp;</t></si></sst>").error().code, "bad_xml");
  EXPECT_EQ(read_shared_string_views("<sst><si><t>&nbsp;</t></si></sst>").error().code, "bad_xml");
}

// A text that stands in the markup as it is, in one run, is seen there; any other is decoded
// apart. The charges are those of the table of copies.
TEST(SharedStrings, ViewsSeeInTheMarkupTheTextsThatStandThereAsTheyAre) {
  const std::string sst =
      "<sst><si><t>plain</t></si><si><t>R&amp;D</t></si><si><r><t>He</t></r><r><t>llo</t></r></si>"
      "<si><t><![CDATA[a<b]]></t></si><si><t>line\r\nend</t></si><si><t>株式会社</t><rPh><t>カブシキ</t></rPh></si>"
      "<si/><si><t></t></si></sst>";
  // The two budgets have the same limit, one per reader, so their usage can be compared.
  MemoryBudget charged(1 << 20, input_error("test_budget_spent", "spent"));
  MemoryBudget copied(1 << 20, input_error("test_budget_spent", "spent"));
  auto views = read_shared_string_views(sst, &charged);
  ASSERT_TRUE(views) << views.error().message;
  ASSERT_TRUE(read_shared_strings(sst, &copied));
  EXPECT_EQ(charged.used(), copied.used());
  EXPECT_EQ(SharedTexts(views->texts.begin(), views->texts.end()),
            (SharedTexts{"plain", "R&D", "Hello", "a<b", "line\nend", "株式会社", "", ""}));
  const auto in_markup = [&](std::string_view text) {
    // std::less and std::less_equal give a total order over pointers, so testing whether a view
    // lies inside sst is well defined even when it does not.
    return std::less_equal<const char*>()(sst.data(), text.data()) && std::less<const char*>()(text.data(), sst.data() + sst.size());
  };
  // In order: plain is one run, R&amp;D holds a reference, Hello is two runs, CDATA counts as
  // plain, the CR forces decoding, and the phonetic reading is not a run of its entry.
  const bool expected[] = {true, false, false, true, false, true};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(in_markup(views->texts[i]), expected[i]) << views->texts[i];
  // Only the three decoded texts are stored apart; the two empty entries stay empty views.
  EXPECT_EQ(views->decoded.size(), 3u);
}

}  // namespace
}  // namespace tovalen

/*
 * Checks the Office XML rewriting helpers against hand-built fragments. find_elements and
 * find_text_nodes are checked by slicing each returned range back out of the input.
 * replace_in_word_runs is driven through a table of cases whose expected field holds either the
 * whole rewritten fragment or, on failure, the error code. Offsets in the cases are UTF-8 byte
 * offsets into the unit text as rebuilt: Word node texts are joined and the whole is trimmed,
 * while slide nodes are trimmed one by one, blank ones dropped and the rest joined by one space. A
 * last test pins escape_xml's output.
 */
#include "review/office_text_rewrite.h"

#include <gtest/gtest.h>

#include "track/escape_xml.h"

namespace tovalen {
namespace {

// Copies each range's bytes so that a failed expectation prints readable text instead of offsets.
std::vector<std::string> slices(std::string_view xml, const std::vector<XmlRange>& ranges) {
  std::vector<std::string> out;
  for (const XmlRange& r : ranges) out.emplace_back(r.of(xml));
  return out;
}

// The ">" inside the attribute value and the commented-out paragraph are not taken as markup, and
// the self-closing <w:p/> is not reported. The unprefixed <p> nested in w:txbx comes right after
// its outer paragraph because results are sorted by start.
TEST(FindElements, MatchesLocalNamesOnlyAndNestsOuterFirst) {
  const std::string xml =
      "<w:body><w:p a=\"x>y\"><w:pPr/><w:r><w:t>a</w:t></w:r>"
      "<w:txbx><p>in</p></w:txbx></w:p><w:p/><w:tbl><a:p>b</a:p></w:tbl><!-- <w:p>c</w:p> --></w:body>";
  auto found = find_elements(xml, "p");
  ASSERT_TRUE(found) << found.error().message;
  EXPECT_EQ(slices(xml, *found),
            (std::vector<std::string>{"<w:p a=\"x>y\"><w:pPr/><w:r><w:t>a</w:t></w:r><w:txbx><p>in</p></w:txbx></w:p>",
                                      "<p>in</p>", "<a:p>b</a:p>"}));

  // An unclosed element makes the scan fail with bad_xml rather than return a partial list.
  EXPECT_EQ(find_elements("<a><b>", "b").error().code, "bad_xml");
}

TEST(FindElements, OnlyTheBranchOfAlternateContentThatIsRead) {
  // A text box stored as a drawing (Choice) and again as a VML shape (Fallback).
  const std::string xml =
      "<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:p>box</w:p></mc:Choice>"
      "<mc:Fallback><w:p>box</w:p><w:p>more</w:p></mc:Fallback></mc:AlternateContent></w:r></w:p><w:p>next</w:p>";
  auto found = find_elements(xml, "p");
  ASSERT_TRUE(found) << found.error().message;
  // The three matches are the outer paragraph, the one in the Choice branch and the trailing one;
  // both paragraphs in Fallback are skipped.
  ASSERT_EQ(found->size(), 3u);
  EXPECT_EQ(slices(xml, *found)[1], "<w:p>box</w:p>");
  // Both branches hold the same text, so only the position before "Fallback" shows that the match
  // came from Choice.
  EXPECT_LT((*found)[1].begin, xml.find("Fallback"));
  EXPECT_EQ(slices(xml, *found)[2], "<w:p>next</w:p>");
}

TEST(FindTextNodes, ContentOfTElementsOnly) {
  const std::string xml =
      "<w:p><w:r><w:t xml:space=\"preserve\"> a </w:t><w:delText>gone</w:delText><w:t/></w:r>"
      "<a:t>b&amp;c</a:t><m:t></m:t></w:p>";
  auto nodes = find_text_nodes(xml, RunJoin::Word);
  ASSERT_TRUE(nodes) << nodes.error().message;
  // w:delText is skipped, the self-closing w:t gives no range, the empty m:t gives an empty one,
  // and entities stay raw because ranges point at undecoded bytes.
  EXPECT_EQ(slices(xml, *nodes), (std::vector<std::string>{" a ", "b&amp;c", ""}));
}

// A ruby's reading is no part of a paragraph's text, as the Word snapshot reads it; slides know
// no ruby and keep every node.
TEST(FindTextNodes, LeavesOutARubysReadingInWordOnly) {
  const std::string xml =
      "<w:p><w:r><w:ruby><w:rt><w:r><w:t>とうきょう</w:t></w:r></w:rt><w:rubyBase><w:r><w:t>東京</w:t></w:r>"
      "</w:rubyBase></w:ruby></w:r><w:r><w:t>です</w:t></w:r></w:p>";
  auto word = find_text_nodes(xml, RunJoin::Word);
  ASSERT_TRUE(word) << word.error().message;
  EXPECT_EQ(slices(xml, *word), (std::vector<std::string>{"東京", "です"}));
  auto slide = find_text_nodes(xml, RunJoin::PowerPoint);
  ASSERT_TRUE(slide) << slide.error().message;
  // The same XML read as a slide keeps the reading too, in document order.
  EXPECT_EQ(slices(xml, *slide), (std::vector<std::string>{"とうきょう", "東京", "です"}));
}

struct RewriteCase {
  std::string name;
  std::string fragment;
  RunJoin join;
  std::uint64_t start, end;
  std::string original, suggestion;
  std::string expected;  // the rewritten fragment, or the error code
};

TEST(ReplaceInWordRuns, RewritesTheOneNodeThatHoldsTheSpan) {
  // Rebuilds as "Hello": piece 0 spans 0..3 and piece 1 spans 3..5, so the empty span 3..3 fits
  // both and find_if takes the first.
  const std::string two_runs = "<w:p><w:r><w:t>Hel</w:t></w:r><w:r><w:t>lo</w:t></w:r></w:p>";
  // Rebuilds as "  Hi there !" (12 bytes), trimmed to "Hi there !" at offset 2. So 3..8 maps to
  // 5..10, the end of the first node, and 8..10 maps to 10..12, the whole second node.
  const std::string padded = "<w:p><w:r><w:t xml:space=\"preserve\">  Hi there</w:t></w:r><w:r><w:t> !</w:t></w:r></w:p>";
  // Decoded, é takes bytes 17–18 and 中 bytes 19–21, so 19..22 is 中 and 20 is no character
  // boundary. The apostrophe comes back as &apos; and the numeric references as raw UTF-8, because
  // only decoded text is written.
  const std::string escaped = "<w:p><w:r><w:t>R&amp;D &lt;x&gt; &quot;q&quot; it's &#233;&#x4E2D;</w:t></w:r></w:p>";
  // Pieces: "Plan" at 0..4 with lead 2, the blank node dropped, then "A&B" at 5..8 after the
  // joining space. So 3..6 takes in that space and fits no piece.
  const std::string slide =
      "<p:sld><a:t>  Plan </a:t><a:t>   </a:t><a:t>A&amp;B</a:t></p:sld>";  // unit text "Plan A&B"
  // A legacy check box reads "☒" (3 bytes) where it stands: unit text "☒ 已领取工牌".
  const std::string boxed =
      "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:checkBox><w:default w:val=\"0\"/><w:checked/>"
      "</w:checkBox></w:ffData></w:fldChar></w:r><w:r><w:instrText> FORMCHECKBOX </w:instrText></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:t xml:space=\"preserve\"> 已领取工牌</w:t></w:r></w:p>";
  // Only the text node's content changes; every byte before it, the whole field markup included,
  // is kept.
  const std::string boxed_after = boxed.substr(0, boxed.find(" 已领取")) + " 已交回工牌</w:t></w:r></w:p>";
  // In the boxed fragment the 3-byte mark comes first, then the node's " 已领取工牌". 已领取 starts at 3 +
  // 1 = 4 and its three 3-byte characters end at 13, while 0..7 reaches back into the mark, which
  // no piece holds.
  const RewriteCase cases[] = {
      {"text after a legacy check box, offsets as the snapshot counts them", boxed, RunJoin::Word, 4, 13, "已领取",
       "已交回", boxed_after},
      {"a span covering a legacy check box's mark", boxed, RunJoin::Word, 0, 7, "☒ 已", "x",
       "cross_run_edit_requires_manual_confirmation"},
      {"span inside the first node", two_runs, RunJoin::Word, 0, 3, "Hel", "Jel",
       "<w:p><w:r><w:t>Jel</w:t></w:r><w:r><w:t>lo</w:t></w:r></w:p>"},
      {"span inside the second node", two_runs, RunJoin::Word, 3, 5, "lo", "p!",
       "<w:p><w:r><w:t>Hel</w:t></w:r><w:r><w:t>p!</w:t></w:r></w:p>"},
      {"span across two nodes", two_runs, RunJoin::Word, 0, 5, "Hello", "Howdy",
       "cross_run_edit_requires_manual_confirmation"},
      {"empty span between nodes goes to the earlier node", two_runs, RunJoin::Word, 3, 3, "", "-",
       "<w:p><w:r><w:t>Hel-</w:t></w:r><w:r><w:t>lo</w:t></w:r></w:p>"},
      {"Word join is untrimmed inside, trimmed as a whole", padded, RunJoin::Word, 3, 8, "there", "world",
       "<w:p><w:r><w:t xml:space=\"preserve\">  Hi world</w:t></w:r><w:r><w:t> !</w:t></w:r></w:p>"},
      {"the space between Word nodes belongs to the second node", padded, RunJoin::Word, 8, 10, " !", "?",
       "<w:p><w:r><w:t xml:space=\"preserve\">  Hi there</w:t></w:r><w:r><w:t>?</w:t></w:r></w:p>"},
      {"entities and numeric references decode, the node is written escaped", escaped, RunJoin::Word, 2, 3, "D", "d",
       "<w:p><w:r><w:t>R&amp;d &lt;x&gt; &quot;q&quot; it&apos;s é中</w:t></w:r></w:p>"},
      {"a suggestion is escaped", escaped, RunJoin::Word, 0, 1, "R", "<b>&'",
       "<w:p><w:r><w:t>&lt;b&gt;&amp;&apos;&amp;D &lt;x&gt; &quot;q&quot; it&apos;s é中</w:t></w:r></w:p>"},
      {"offsets count UTF-8 bytes", escaped, RunJoin::Word, 19, 22, "中", "文",
       "<w:p><w:r><w:t>R&amp;D &lt;x&gt; &quot;q&quot; it&apos;s é文</w:t></w:r></w:p>"},
      {"span inside a character is stale", escaped, RunJoin::Word, 20, 22, "\xB8\xAD", "x", "stale_issue"},
      {"other original is stale", two_runs, RunJoin::Word, 0, 3, "Hex", "x", "stale_issue"},
      {"span past the end is stale", two_runs, RunJoin::Word, 3, 9, "lo", "x", "stale_issue"},
      {"slide nodes are trimmed one by one", slide, RunJoin::PowerPoint, 0, 4, "Plan", "Goal",
       "<p:sld><a:t>  Goal </a:t><a:t>   </a:t><a:t>A&amp;B</a:t></p:sld>"},
      {"a blank slide node takes no part", slide, RunJoin::PowerPoint, 5, 8, "A&B", "C",
       "<p:sld><a:t>  Plan </a:t><a:t>   </a:t><a:t>C</a:t></p:sld>"},
      {"the joining space belongs to no node", slide, RunJoin::PowerPoint, 3, 6, "n A", "nA",
       "cross_run_edit_requires_manual_confirmation"},
      {"an undefined entity cannot be read", "<w:p><w:t>a&nbsp;b</w:t></w:p>", RunJoin::Word, 0, 1, "a", "b",
       "bad_xml"},
      {"CDATA is read as it stands, the node written back escaped", "<w:p><w:t><![CDATA[R&D <x>]]></w:t></w:p>",
       RunJoin::Word, 2, 3, "D", "d", "<w:p><w:t>R&amp;d &lt;x&gt;</w:t></w:p>"},
      {"literal CR LF reads as one line feed", "<w:p><w:t>a\r\nb</w:t><w:t>\r\nz</w:t></w:p>", RunJoin::Word, 2, 3,
       "b", "c", "<w:p><w:t>a\nc</w:t><w:t>\r\nz</w:t></w:p>"},
      {"a self-closing t is no text node", "<w:p><w:t/><w:t>ab</w:t></w:p>", RunJoin::Word, 0, 1, "a", "c",
       "<w:p><w:t/><w:t>cb</w:t></w:p>"},
  };
  // SCOPED_TRACE labels any failure with the case's name.
  for (const RewriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto out = replace_in_word_runs(c.fragment, c.start, c.end, c.original, c.suggestion, c.join);
    if (out) {
      EXPECT_EQ(*out, c.expected);
    } else {
      EXPECT_EQ(out.error().code, c.expected) << out.error().message;
      // Refusals raised by this function carry no details payload.
      EXPECT_FALSE(out.error().details.has_value());
    }
  }
}

TEST(ReplaceInWordRuns, RefusalsCarryTheirClassesAndMessages) {
  const std::string xml = "<w:p><w:r><w:t>Hel</w:t></w:r><w:r><w:t>lo</w:t></w:r></w:p>";
  // These pin the error class and the exact user-facing messages, not only the codes the table
  // checks.
  auto crossing = replace_in_word_runs(xml, 0, 5, "Hello", "x", RunJoin::Word);
  ASSERT_FALSE(crossing);
  EXPECT_EQ(crossing.error().cls, ErrorClass::Refused);
  EXPECT_EQ(crossing.error().message, "目标文字跨越多个 Office 格式运行块，为避免破坏排版，请手动确认处理。");
  auto stale = replace_in_word_runs(xml, 0, 2, "Hx", "x", RunJoin::Word);
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().cls, ErrorClass::Refused);
  EXPECT_EQ(stale.error().message, "目标 Office XML 与问题原文已不一致");
  // An undefined entity fails as an internal error, not as a refusal.
  auto unreadable = replace_in_word_runs("<w:t>&bogus;</w:t>", 0, 1, "x", "y", RunJoin::Word);
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().cls, ErrorClass::Internal);
}

TEST(EscapeXmlText, FivePredefinedEntities) {
  // Input that is already escaped is escaped again, so &amp; becomes &amp;amp; and escaping must
  // run once, on decoded text. Non-ASCII text passes through unchanged.
  EXPECT_EQ(escape_xml("a&b<c>d\"e'f&amp;"), "a&amp;b&lt;c&gt;d&quot;e&apos;f&amp;amp;");
  EXPECT_EQ(escape_xml("中文 plain"), "中文 plain");
}

}  // namespace
}  // namespace tovalen

#include "track/tracked_document.h"

#include <random>

#include <gtest/gtest.h>

#include "track/escape_xml.h"
#include "track/revision_marks.h"
#include "track/word_runs.h"
#include "xml/character_data.h"
#include "xml/xml_scanner.h"

namespace tovalen {
namespace {

constexpr std::string_view kAttrs = R"( w:id="7" w:author="A" w:date="D")";

std::string doc(std::string_view body) { return "<w:body>" + std::string(body) + "</w:body>"; }

// ---------------------------------------------------------------- the straightforward form
// Every change rescans the whole current text for runs and rebuilds it, exactly as the byte
// rules read; the indexed TrackedDocument must give the same bytes and the same refusals.

struct ChangeOutcome {
  bool ok = true;
  std::string code;
  std::size_t index = 0;
  std::size_t matches = 0;
  std::string text;
};

bool one_of(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }
bool blank(std::string_view bytes) { return bytes.find_first_not_of("\t\n\r ") == std::string_view::npos; }

struct TextNode {
  std::size_t tag, open_end, close;
  std::string attributes, text;
};

std::vector<TextNode> reference_nodes(std::string_view run) {
  std::vector<TextNode> nodes;
  for (std::size_t pos = 0;;) {
    const std::size_t t = run.find("<w:t", pos);
    if (t == std::string_view::npos) break;
    pos = t + 4;
    if (t + 4 >= run.size() || !one_of(run[t + 4], "\t\n\r >")) continue;
    const std::size_t g = run.find('>', t);
    if (g == std::string_view::npos) break;
    const std::size_t e = run.find("</w:t>", g + 1);
    if (e == std::string_view::npos) break;
    nodes.push_back({t, g, e, std::string(run.substr(t + 4, g - t - 4)), std::string(run.substr(g + 1, e - g - 1))});
    pos = e + 6;
  }
  return nodes;
}

// The end of the run's start tag and of a w:rPr right after it, at the "</w:rPr>" that closes
// it (one nested in it, as in a w:rPrChange, is counted); none for a self-closing tag.
std::optional<std::size_t> reference_head(std::string_view run) {
  const std::size_t g = run.find('>');
  if (g == std::string_view::npos || g == 0 || run[g - 1] == '/') return std::nullopt;
  std::size_t pos = g + 1;
  std::size_t at = pos;
  while (at < run.size() && one_of(run[at], "\t\n\r ")) ++at;
  if (run.substr(at).starts_with("<w:rPr") && at + 6 < run.size() && one_of(run[at + 6], "\t\n\r />")) {
    int open = 0;
    for (std::size_t p = at; p < run.size();) {
      if (run.substr(p).starts_with("</w:rPr>")) {
        p += 8;
        if (--open == 0) return p;
      } else if (run.substr(p).starts_with("<w:rPr") && p + 6 < run.size() && one_of(run[p + 6], "\t\n\r />")) {
        const std::size_t g2 = run.find('>', p);
        if (g2 == std::string_view::npos) break;
        if (run[g2 - 1] != '/') ++open;
        p = g2 + 1;
        if (open == 0) return p;
      } else {
        ++p;
      }
    }
  }
  return pos;
}

// The node's text as the snapshot reads it; none when it cannot be read.
std::optional<std::string> read_node(std::string_view stored) {
  auto text = content_text(stored);
  if (!text) return std::nullopt;
  return *text;
}

ChangeOutcome reference_apply(std::string text, const std::vector<std::pair<std::string, std::string>>& changes,
                        std::uint32_t first_id) {
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const std::string new_stored = escape_xml(changes[i].second);
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t pos = 0;;) {
      const std::size_t s = text.find("<w:r", pos);
      if (s == std::string::npos) break;
      pos = s + 4;
      if (s + 4 < text.size() && one_of(text[s + 4], "\t\n\r /> ")) {
        const std::size_t close = text.find("</w:r>", s);
        if (close == std::string::npos) break;
        runs.emplace_back(s, close + 6);
        pos = close + 6;
      }
    }
    struct Hit {
      std::size_t s, e, node;
    };
    std::vector<Hit> hits;
    for (const auto& [s, e] : runs) {
      const auto nodes = reference_nodes(std::string_view(text).substr(s, e - s));
      for (std::size_t k = 0; k < nodes.size(); ++k) {
        if (read_node(nodes[k].text) == changes[i].first) hits.push_back({s, e, k});
      }
    }
    if (hits.size() != 1) return ChangeOutcome{false, "ambiguous_replacement", i, hits.size(), {}};
    const auto [s, e, k] = hits[0];
    const std::string run = text.substr(s, e - s);
    const auto nodes = reference_nodes(run);
    const TextNode& node = nodes[k];
    const std::string& old_stored = node.text;  // the deletion keeps the stored form
    const std::size_t node_end = node.close + 6;
    const auto head = reference_head(run);
    const bool split = head && *head <= node.tag && node_end <= run.size() - 6;
    const std::string before = split ? run.substr(*head, node.tag - *head) : "";
    const std::string after = split ? run.substr(node_end, run.size() - 6 - node_end) : "";
    std::string deleted, inserted, before_run, after_run;
    if (!split || (blank(before) && blank(after))) {
      if (nodes.size() != 1) return ChangeOutcome{false, "multi_text_run", i, 0, {}};
      deleted = run.substr(0, node.tag) + "<w:delText" + node.attributes + ">" + old_stored + "</w:delText>" +
                run.substr(node_end);
      inserted = run.substr(0, node.tag) + "<w:t" + node.attributes + ">" + new_stored + "</w:t>" + run.substr(node_end);
    } else {
      const std::string start = run.substr(0, *head);
      if (!blank(before)) before_run = start + before + "</w:r>";
      if (!blank(after)) after_run = start + after + "</w:r>";
      deleted = start + "<w:delText" + node.attributes + ">" + old_stored + "</w:delText></w:r>";
      inserted = start + "<w:t" + node.attributes + ">" + new_stored + "</w:t></w:r>";
    }
    const std::string attrs = revision_attributes(first_id + static_cast<std::uint32_t>(i), "Au'thor & co", "2024-01-01T00:00:00Z");
    text = text.substr(0, s) + before_run + "<w:del" + attrs + ">" + deleted + "</w:del><w:ins" + attrs + ">" + inserted +
           "</w:ins>" + after_run + text.substr(e);
  }
  return ChangeOutcome{true, {}, 0, 0, text};
}

ChangeOutcome fast_apply(const std::string& text, const std::vector<std::pair<std::string, std::string>>& changes,
                   std::uint32_t first_id) {
  TrackedDocument document(text);
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const std::string attrs = revision_attributes(first_id + static_cast<std::uint32_t>(i), "Au'thor & co", "2024-01-01T00:00:00Z");
    Status done = document.replace(i, changes[i].first, changes[i].second, attrs);
    if (!done) {
      const CoreError& e = done.error();
      ChangeOutcome out{false, std::string(e.code), e.details->at("change_index").get<std::size_t>(), 0, {}};
      if (e.details->contains("matches")) out.matches = e.details->at("matches").get<std::size_t>();
      return out;
    }
  }
  return ChangeOutcome{true, {}, 0, 0, document.text()};
}

bool scans_whole(std::string_view xml) {
  XmlScanner scanner(xml);
  for (;;) {
    auto e = scanner.next();
    if (!e) return false;
    if (e->kind == XmlEventKind::EndOfInput) return true;
  }
}

// Documents of runs in the shapes the byte rules treat differently, with texts drawn from a
// small pool so that repeats, absent texts and chains (a later old equal to an earlier new) are
// common.
class RandomCase {
 public:
  explicit RandomCase(std::uint32_t seed) : rng_(seed) {}

  std::string document() {
    std::string body;
    const int paragraphs = pick(1, 6);
    for (int p = 0; p < paragraphs; ++p) {
      body += "<w:p>";
      if (pick(0, 4) == 0) body += R"(<w:bookmarkStart w:id=")" + std::to_string(pick(0, 60)) + R"(" w:name="b"/>)";
      const int runs = pick(0, 5);
      for (int r = 0; r < runs; ++r) body += run();
      if (pick(0, 12) == 0) body += "<w:r/>";  // a self-closing run, sometimes at the paragraph's end
      body += "</w:p>";
    }
    return doc(body);
  }

  std::vector<std::pair<std::string, std::string>> patch() {
    std::vector<std::pair<std::string, std::string>> changes;
    const int count = pick(1, 6);
    for (int i = 0; i < count; ++i) {
      std::string old_text = !changes.empty() && pick(0, 3) == 0 ? changes.back().second
                             : !used_.empty() && pick(0, 2) > 0 ? used_[pick(0, static_cast<int>(used_.size()) - 1)]
                                                                : text();
      if (old_text.empty()) old_text = "t0";
      changes.emplace_back(old_text, pick(0, 5) == 0 ? std::string() : text());
    }
    return changes;
  }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  std::string text() {
    static const char* const specials[] = {"A & B", "x<y>", "it's", "say \"hi\"", " spaced ", "t1 t2"};
    const int n = pick(0, 35);
    return n < 30 ? "t" + std::to_string(n) : specials[n - 30];
  }

  // The stored form: escaped, or the quotes and ">" left literal as Word and lxml store them,
  // or each special character as a character reference.
  std::string stored(const std::string& t) {
    switch (pick(0, 3)) {
      case 0: {
        std::string literal;
        for (char c : t) literal += c == '&' ? "&amp;" : c == '<' ? "&lt;" : std::string(1, c);
        return literal;
      }
      case 1: {
        std::string referenced;
        for (char c : t) {
          referenced += one_of(c, "&<>\"'") ? (pick(0, 1) == 0 ? "&#" + std::to_string(c) + ";" : "&#x" + hex(c) + ";")
                                             : std::string(1, c);
        }
        return referenced;
      }
      default:
        return escape_xml(t);
    }
  }

  static std::string hex(char c) {
    static const char* const digits = "0123456789ABCDEF";
    return {digits[(c >> 4) & 0xF], digits[c & 0xF]};
  }

  // A text node of a run beside others, its text added to the pool of used texts.
  std::string node() {
    used_.push_back(text());
    return (pick(0, 3) == 0 ? "<w:t xml:space=\"preserve\">" : "<w:t>") + stored(used_.back()) + "</w:t>";
  }

  std::string run() {
    used_.push_back(text());
    const std::string a = stored(used_.back());
    static const char* const others[] = {"<w:tab/>", "<w:br/>", "<w:cr/>", "<w:noBreakHyphen/>", "<w:softHyphen/>",
                                         "<w:sym w:font=\"Symbol\" w:char=\"F0B7\"/>", "<w:t/>", "\n"};
    if (pick(0, 2) == 0) {
      // Text nodes and what may stand between them, in any order, with or without properties.
      static const char* const heads[] = {
          "<w:r>", "<w:r><w:rPr><w:i/></w:rPr>", "<w:r>\n<w:rPr/>", "<w:r w:rsidR=\"1\">",
          // A tracked formatting change keeps the properties as they were in a w:rPr of its own.
          "<w:r><w:rPr><w:b/><w:rPrChange w:id=\"3\" w:author=\"E\"><w:rPr><w:i/></w:rPr></w:rPrChange></w:rPr>"};
      std::string out = heads[pick(0, 4)];
      const int parts = pick(1, 5);
      for (int i = 0; i < parts; ++i) out += pick(0, 1) == 0 ? node() : std::string(others[pick(0, 7)]);
      return out + "</w:r>";
    }
    switch (pick(0, 9)) {
      case 0: return "<w:r><w:rPr><w:b/><w:rFonts w:ascii=\"A\"/></w:rPr><w:t xml:space=\"preserve\">" + a + "</w:t></w:r>";
      case 1: return "<w:r><w:tab/><w:t>" + a + "</w:t></w:r>";
      case 2: return "<w:r><w:t>" + a + "</w:t><w:t>" + stored(text()) + "</w:t></w:r>";
      case 3: return "<w:r><w:t/></w:r>";
      case 4: return "<w:r><w:t>" + a + "</w:t><w:tab/></w:r>";
      case 5: return "<w:r w:rsidR=\"00AB\">\n<w:t>" + a + "</w:t>\n</w:r>";
      case 6: return "<w:proofErr w:type=\"spellStart\"/><w:r><w:t>" + a + "</w:t></w:r>";
      default: return "<w:r><w:t>" + a + "</w:t></w:r>";
    }
  }

  std::mt19937 rng_;
  std::vector<std::string> used_;  // texts of the runs written so far, unescaped
};

TEST(TrackedDocument, GivesTheBytesAndRefusalsOfRescanningBeforeEveryChange) {
  int applied = 0;
  int unsafe = 0;
  for (std::uint32_t seed = 1; seed <= 3000; ++seed) {
    RandomCase random(seed);
    const std::string text = random.document();
    const auto changes = random.patch();
    const ChangeOutcome fast = fast_apply(text, changes, 5);
    const ChangeOutcome slow = reference_apply(text, changes, 5);
    if (!fast.ok && fast.code == "unsafe_run_rewrite") {
      // Only where the rewrite would have broken the markup, and never before the same point.
      ++unsafe;
      std::vector<std::pair<std::string, std::string>> upto(changes.begin(), changes.begin() + fast.index + 1);
      const ChangeOutcome broken = reference_apply(text, upto, 5);
      ASSERT_TRUE(broken.ok) << seed;
      EXPECT_FALSE(scans_whole(broken.text)) << seed << "\n" << broken.text;
      continue;
    }
    ASSERT_EQ(fast.ok, slow.ok) << seed << "\n" << text;
    if (fast.ok) {
      ++applied;
      ASSERT_EQ(fast.text, slow.text) << seed << "\n" << text;
      EXPECT_TRUE(scans_whole(fast.text)) << seed;
    } else {
      EXPECT_EQ(fast.code, slow.code) << seed;
      EXPECT_EQ(fast.index, slow.index) << seed;
      EXPECT_EQ(fast.matches, slow.matches) << seed;
    }
  }
  // The generator must reach every outcome, or the comparison proves little.
  EXPECT_GT(applied, 300);
  EXPECT_GT(unsafe, 5);
}

// ---------------------------------------------------------------- the rules, case by case

TEST(TrackedDocument, WritesTheDeletionAndInsertionPairAroundTheRun) {
  const std::string text = doc(
      R"(<w:p><w:r><w:rPr><w:b/></w:rPr><w:t xml:space="preserve"> A &amp; B </w:t></w:r><w:r><w:t>rest</w:t></w:r></w:p>)");
  TrackedDocument document(text);
  ASSERT_TRUE(document.replace(0, " A & B ", "<new>", kAttrs));
  EXPECT_EQ(document.text(),
            doc(R"(<w:p><w:del w:id="7" w:author="A" w:date="D"><w:r><w:rPr><w:b/></w:rPr>)"
                R"(<w:delText xml:space="preserve"> A &amp; B </w:delText></w:r></w:del>)"
                R"(<w:ins w:id="7" w:author="A" w:date="D"><w:r><w:rPr><w:b/></w:rPr>)"
                R"(<w:t xml:space="preserve">&lt;new&gt;</w:t></w:r></w:ins>)"
                R"(<w:r><w:t>rest</w:t></w:r></w:p>)"));
}

// The old text is the node's text as the snapshot reads it, whatever form the document stores
// its characters in: Word and lxml write quotes (Word also ">") literally, other producers
// entities or character references. The deleted half keeps the node's bytes as they were; the
// inserted half holds the new text escaped.
TEST(TrackedDocument, MatchesANodeByItsTextWhateverFormItsCharactersAreStoredIn) {
  struct Case {
    const char* stored;
    const char* text;
  } cases[] = {
      {"n'a pas", "n'a pas"},
      {"n&apos;a pas", "n'a pas"},
      {"n&#39;a pas", "n'a pas"},
      {"n&#x27;a pas", "n'a pas"},
      {R"(say "hi")", R"(say "hi")"},
      {"say &quot;hi&quot;", R"(say "hi")"},
      {"say &#34;hi&#x22;", R"(say "hi")"},
      {"a > b", "a > b"},
      {"a &gt; b", "a > b"},
      {"a &#62; b", "a > b"},
      {"a &#x3E; b", "a > b"},
      {"A &amp; B", "A & B"},
      {"A &#38; B", "A & B"},
      {"A &#x26; B", "A & B"},
      {"x &lt; y", "x < y"},
      {"x &#60; y", "x < y"},
      {"x &#x3c; y", "x < y"},
      {R"(don't "quote" &amp; &#x27;cite&apos; a > b)", R"(don't "quote" & 'cite' a > b)"},
      {R"(<![CDATA[a < "b" & c]]>)", R"(a < "b" & c)"},
      {"caf&#xE9; &#20013;", "café 中"},
      {"two\r\nlines", "two\nlines"},
  };
  for (const Case& c : cases) {
    const std::string node = std::string(R"(<w:t xml:space="preserve">)") + c.stored + "</w:t>";
    const std::string text = doc("<w:p><w:r><w:rPr><w:b/></w:rPr>" + node + "</w:r></w:p>");
    TrackedDocument document(text);
    const Status done = document.replace(0, c.text, R"(it's "new" > <old> & co)", kAttrs);
    ASSERT_TRUE(done) << c.stored << ": " << done.error().message;
    const std::string written = document.text();
    EXPECT_EQ(written, doc(R"(<w:p><w:del w:id="7" w:author="A" w:date="D"><w:r><w:rPr><w:b/></w:rPr>)"
                           R"(<w:delText xml:space="preserve">)" + std::string(c.stored) + "</w:delText></w:r></w:del>"
                           R"(<w:ins w:id="7" w:author="A" w:date="D"><w:r><w:rPr><w:b/></w:rPr>)"
                           R"(<w:t xml:space="preserve">it&apos;s &quot;new&quot; &gt; &lt;old&gt; &amp; co</w:t>)"
                           "</w:r></w:ins></w:p>"))
        << c.stored;
    EXPECT_TRUE(scans_whole(written)) << c.stored;
  }
}

TEST(TrackedDocument, ALaterChangeWrapsTheInsertedHalfAgain) {
  const std::string text = doc("<w:p><w:r><w:t>one</w:t></w:r></w:p>");
  TrackedDocument document(text);
  ASSERT_TRUE(document.replace(0, "one", "two", " w:id=\"1\""));
  ASSERT_TRUE(document.replace(1, "two", "three", " w:id=\"2\""));
  EXPECT_EQ(document.text(), doc("<w:p><w:del w:id=\"1\"><w:r><w:delText>one</w:delText></w:r></w:del>"
                                 "<w:ins w:id=\"1\"><w:del w:id=\"2\"><w:r><w:delText>two</w:delText></w:r></w:del>"
                                 "<w:ins w:id=\"2\"><w:r><w:t>three</w:t></w:r></w:ins></w:ins></w:p>"));
  // The deleted texts are gone for good.
  auto again = document.replace(2, "one", "x", "");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().details->at("matches"), 0);
}

// A run's text is that of its text nodes, whatever stands beside them (as the snapshot reads a
// paragraph): the node holding the old text is replaced wherever it lies, and what else the run
// holds stays where it was, in runs of its own with the same start tag and properties.
TEST(TrackedDocument, ReplacesATextNodeWhereverItLiesInItsRun) {
  constexpr std::string_view kPair = R"(<w:del w:id="7" w:author="A" w:date="D">)";
  constexpr std::string_view kIns = R"(</w:del><w:ins w:id="7" w:author="A" w:date="D">)";
  const auto pair = [&](std::string_view head, std::string_view old_node, std::string_view new_node) {
    return std::string(kPair) + std::string(head) + std::string(old_node) + "</w:r>" + std::string(kIns) +
           std::string(head) + std::string(new_node) + "</w:r></w:ins>";
  };
  const std::string del = "<w:delText>Name</w:delText>";
  const std::string ins = "<w:t>Title</w:t>";
  const std::string changed_props =
      R"(<w:rPr><w:b/><w:rPrChange w:id="3" w:author="E" w:date="D"><w:rPr><w:i/><w:sz w:val="20"/></w:rPr>)"
      "</w:rPrChange></w:rPr>";
  struct Case {
    std::string run;
    std::string written;
  } cases[] = {
      {"<w:r><w:tab/><w:t>Name</w:t></w:r>", "<w:r><w:tab/></w:r>" + pair("<w:r>", del, ins)},
      {"<w:r><w:br/><w:t>Name</w:t></w:r>", "<w:r><w:br/></w:r>" + pair("<w:r>", del, ins)},
      {"<w:r><w:t>Name</w:t><w:cr/></w:r>", pair("<w:r>", del, ins) + "<w:r><w:cr/></w:r>"},
      {"<w:r><w:t>well</w:t><w:noBreakHyphen/><w:t>Name</w:t></w:r>",
       "<w:r><w:t>well</w:t><w:noBreakHyphen/></w:r>" + pair("<w:r>", del, ins)},
      {"<w:r><w:t>Name</w:t><w:softHyphen/><w:t>tail</w:t></w:r>",
       pair("<w:r>", del, ins) + "<w:r><w:softHyphen/><w:t>tail</w:t></w:r>"},
      {R"(<w:r><w:sym w:font="Wingdings" w:char="F04A"/><w:t xml:space="preserve">Name</w:t></w:r>)",
       R"(<w:r><w:sym w:font="Wingdings" w:char="F04A"/></w:r>)" +
           pair("<w:r>", R"(<w:delText xml:space="preserve">Name</w:delText>)", R"(<w:t xml:space="preserve">Title</w:t>)")},
      // Properties, a start tag with attributes and blanks: every piece keeps the head.
      {"<w:r w:rsidR=\"01\">\n  <w:rPr><w:i/></w:rPr>\n  <w:tab/><w:t>Name</w:t><w:tab/>\n</w:r>",
       "<w:r w:rsidR=\"01\">\n  <w:rPr><w:i/></w:rPr>\n  <w:tab/></w:r>" +
           pair("<w:r w:rsidR=\"01\">\n  <w:rPr><w:i/></w:rPr>", del, ins) +
           "<w:r w:rsidR=\"01\">\n  <w:rPr><w:i/></w:rPr><w:tab/>\n</w:r>"},
      {"<w:r><w:rPr/><w:t/><w:t>Name</w:t></w:r>", "<w:r><w:rPr/><w:t/></w:r>" + pair("<w:r><w:rPr/>", del, ins)},
      // A tracked formatting change holds the former properties in a w:rPr of its own: the
      // run's properties end at their own end tag, and every piece keeps them whole.
      {"<w:r>" + changed_props + "<w:t>Name</w:t></w:r>", pair("<w:r>" + changed_props, del, ins)},
      {"<w:r>" + changed_props + "<w:tab/><w:t>Name</w:t></w:r>",
       "<w:r>" + changed_props + "<w:tab/></w:r>" + pair("<w:r>" + changed_props, del, ins)},
      // Only blanks beside the node: the whole run is the pair's halves, as ever.
      {"<w:r>\n<w:t>Name</w:t>\n</w:r>", std::string(kPair) + "<w:r>\n" + del + "\n</w:r>" + std::string(kIns) +
                                             "<w:r>\n" + ins + "\n</w:r></w:ins>"},
  };
  for (const Case& c : cases) {
    const std::string text = doc("<w:p>" + c.run + "</w:p>");
    TrackedDocument document(text);
    const Status done = document.replace(0, "Name", "Title", kAttrs);
    ASSERT_TRUE(done) << c.run << ": " << done.error().message;
    EXPECT_EQ(document.text(), doc("<w:p>" + c.written + "</w:p>")) << c.run;
  }

  // The runs split off stay open to later changes, which split them again.
  const std::string text = doc("<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:tab/><w:t>c</w:t></w:r></w:p>");
  TrackedDocument document(text);
  ASSERT_TRUE(document.replace(0, "b", "B", " w:id=\"1\""));
  ASSERT_TRUE(document.replace(1, "c", "C", " w:id=\"2\""));
  ASSERT_TRUE(document.replace(2, "a", "A", " w:id=\"3\""));
  EXPECT_EQ(document.text(),
            doc("<w:p><w:del w:id=\"3\"><w:r><w:delText>a</w:delText></w:r></w:del><w:ins w:id=\"3\"><w:r><w:t>A</w:t>"
                "</w:r></w:ins><w:r><w:tab/></w:r>"
                "<w:del w:id=\"1\"><w:r><w:delText>b</w:delText></w:r></w:del><w:ins w:id=\"1\"><w:r><w:t>B</w:t></w:r>"
                "</w:ins><w:r><w:tab/></w:r>"
                "<w:del w:id=\"2\"><w:r><w:delText>c</w:delText></w:r></w:del><w:ins w:id=\"2\"><w:r><w:t>C</w:t></w:r>"
                "</w:ins></w:p>"));
}

TEST(TrackedDocument, RefusesWhatItCannotRewriteSafely) {
  struct Case {
    const char* body;
    const char* old_text;
    const char* new_text;
    const char* code;
    int matches;  // for ambiguous_replacement
  } cases[] = {
      // One text in two stored forms is one text twice.
      {"<w:p><w:r><w:t>it's</w:t></w:r><w:r><w:t>it&apos;s</w:t></w:r></w:p>", "it's", "x", "ambiguous_replacement", 2},
      // The old text is text, never read as XML; a node that cannot be read matches nothing.
      {"<w:p><w:r><w:t>it&apos;s</w:t></w:r></w:p>", "it&apos;s", "x", "ambiguous_replacement", 0},
      {"<w:p><w:r><w:t>&nbsp;x</w:t></w:r></w:p>", "&nbsp;x", "x", "ambiguous_replacement", 0},
      // Only whole text nodes: part of one is no match.
      {"<w:p><w:r><w:t>a longer text</w:t></w:r></w:p>", "text", "x", "ambiguous_replacement", 0},
      {"<w:p><w:r><w:t>twice</w:t></w:r><w:r><w:t>twice</w:t></w:r></w:p>", "twice", "x", "ambiguous_replacement", 2},
      // Every text node of a run counts: a text twice in one run is two matches.
      {"<w:p><w:r><w:t>same</w:t><w:tab/><w:t>same</w:t></w:r></w:p>", "same", "x", "ambiguous_replacement", 2},
      // A self-closing run cannot be split, and a deleted run may hold no other text node.
      {"<w:p><w:r/><w:r><w:t>first</w:t><w:t>second</w:t></w:r></w:p>", "first", "x", "multi_text_run", -1},
      // A self-closing run ending a paragraph reaches into the next one.
      {"<w:p><w:r/></w:p><w:p><w:r><w:t>after</w:t></w:r></w:p>", "after", "x", "unsafe_run_rewrite", -1},
      // A run holding a phonetic guide ends inside it, at the end of the guide's first run.
      {"<w:p><w:r><w:ruby><w:rt><w:r><w:t>zi</w:t></w:r></w:rt><w:rubyBase><w:r><w:t>字</w:t></w:r></w:rubyBase>"
       "</w:ruby></w:r></w:p>",
       "zi", "x", "unsafe_run_rewrite", -1},
      // A text box: the "run" ends with the box's first run, so what would be split off before
      // the text is no whole markup.
      {"<w:p><w:r><w:pict><w:txbxContent><w:p><w:r><w:t>boxed</w:t></w:r></w:p></w:txbxContent></w:pict></w:r></w:p>",
       "boxed", "x", "unsafe_run_rewrite", -1},
      // Characters XML cannot carry at all.
      {"<w:p><w:r><w:t>bell</w:t></w:r></w:p>", "bell", "ring\x07", "unsafe_run_rewrite", -1},
  };
  for (const Case& c : cases) {
    const std::string text = doc(c.body);
    TrackedDocument document(text);
    auto done = document.replace(3, c.old_text, c.new_text, kAttrs);
    ASSERT_FALSE(done) << c.body;
    const CoreError& e = done.error();
    EXPECT_EQ(e.code, c.code) << c.body;
    EXPECT_EQ(e.cls, ErrorClass::Refused);
    EXPECT_EQ(e.details->at("change_index"), 3);
    EXPECT_EQ(e.details->at("old"), c.old_text);
    if (c.matches >= 0) {
      EXPECT_EQ(e.details->at("matches"), c.matches) << c.body;
    }
    EXPECT_EQ(document.text(), text) << "a refusal changes nothing";
  }
}

TEST(TrackedDocument, RefusalMessagesQuoteAtMostEightyCharacters) {
  std::string old_text;
  for (int i = 0; i < 90; ++i) old_text += "字";
  const std::string text = doc("<w:p/>");
  TrackedDocument document(text);
  auto done = document.replace(0, old_text, "x", kAttrs);
  ASSERT_FALSE(done);
  std::string shown;
  for (int i = 0; i < 80; ++i) shown += "字";
  EXPECT_EQ(done.error().message,
            "替换项「" + shown + "」必须在一个 Word 文本节点中唯一出现；实际匹配 0 次。请把 patch 写得更精确。");
  EXPECT_EQ(done.error().details->at("old"), old_text);

  const std::string two = doc("<w:p><w:r/><w:r><w:t>a</w:t><w:t>b</w:t></w:r></w:p>");
  TrackedDocument multi(two);
  EXPECT_EQ(multi.replace(0, "a", "x", kAttrs).error().message,
            "该替换命中一个含多个文本节点的 Word run；为避免破坏格式，核心拒绝自动修改。");
}

TEST(TrackedDocument, ASelfClosingRunInsideOneParagraphIsRewrittenAsTheBytesSay) {
  const std::string text = doc("<w:p><w:r/><w:r><w:t>after</w:t></w:r></w:p>");
  TrackedDocument document(text);
  ASSERT_TRUE(document.replace(0, "after", "later", " w:id=\"1\""));
  EXPECT_EQ(document.text(), doc("<w:p><w:del w:id=\"1\"><w:r/><w:r><w:delText>after</w:delText></w:r></w:del>"
                                 "<w:ins w:id=\"1\"><w:r/><w:r><w:t>later</w:t></w:r></w:ins></w:p>"));
}

TEST(TrackedDocument, BytesOutsideTheRewrittenRunsStayAsTheyWere) {
  // Odd bytes everywhere else: a byte-order mark, tags the run rule must skip (w:rPr,
  // w:rFonts), line ends, and a run start with no end after it.
  const std::string head = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<w:body><w:p><w:pPr><w:rPr><w:rFonts/></w:rPr></w:pPr>";
  const std::string tail = "<w:r><w:t>keep</w:t></w:r></w:p>\r\n</w:body><w:r>";
  const std::string text = head + "<w:r><w:t>old</w:t></w:r>" + tail;
  TrackedDocument document(text);
  ASSERT_TRUE(document.replace(0, "old", "new", ""));
  const std::string out = document.text();
  EXPECT_EQ(out.substr(0, head.size()), head);
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

// ---------------------------------------------------------------- small routines

TEST(EscapeXml, ReplacesTheFiveCharactersOnce) {
  EXPECT_EQ(escape_xml(R"(a&b<c>d"e'f &amp;)"), "a&amp;b&lt;c&gt;d&quot;e&apos;f &amp;amp;");
  EXPECT_EQ(escape_xml("中文\t\n"), "中文\t\n");
}

TEST(RevisionMarks, LargestIdCountsOnlyDigitRunsThatFit) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> largest;
  } cases[] = {
      {"<w:p/>", std::nullopt},
      {R"(<a w:id="41"/><b w:id="7"/>)", 41},
      {R"(<a w:id="007"/>)", 7},
      {R"(<a w:id="4294967295"/>)", 4294967295u},
      {R"(<a w:id="4294967296"/><b w:id="3"/>)", 3},
      {R"(<a w:id="99999999999999999999"/>)", std::nullopt},
      {R"(<a w:id=""/><b w:id="-4"/><c w:id="5x"/><d w:id='9'/>)", std::nullopt},
      {"<a w:id=\"1\xD9\xA3\"/><b w:id=\"\xD9\xA3\"/>", std::nullopt},  // an Arabic-Indic digit
      {R"(<a w:id="w:id="12"/>)", 12},
      {R"(xw:id="5")", 5},
  };
  for (const Case& c : cases) EXPECT_EQ(largest_revision_id(c.text), c.largest) << c.text;
}

TEST(RevisionMarks, TimeStampIsUtcWholeSeconds) {
  using namespace std::chrono;
  struct Case {
    system_clock::time_point at;
    const char* text;
  } cases[] = {
      {system_clock::time_point{}, "1970-01-01T00:00:00Z"},
      {system_clock::time_point{milliseconds(1900)}, "1970-01-01T00:00:01Z"},
      {system_clock::time_point{seconds(-5)}, "1970-01-01T00:00:00Z"},
      {sys_days{2024y / February / 29} + hours(23) + minutes(59) + seconds(59) + milliseconds(999),
       "2024-02-29T23:59:59Z"},
      {sys_days{2000y / December / 31} + hours(12), "2000-12-31T12:00:00Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(revision_time_stamp(c.at), c.text);
}

}  // namespace
}  // namespace tovalen

/*
 * Serves requests from a fixture table built from path and content pairs. The checks cover which
 * asset each path resolves to, the headers of each answer, the policy written into HTML answers,
 * the 500 of a table without a page document, and clean_page_path on its own.
 */
#include "page_serving.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "content_policy.h"
#include "testing/asset_fixture.h"

namespace tovalen::webview {
namespace {

constexpr const char* kPage =
    "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><script type=\"module\" crossorigin "
    "src=\"/assets/index-AbCd1234.js\"></script></head><body><div id=\"root\"></div></body></html>";

// The "<absent>" marker lets callers test a header's presence by comparing against it.
std::string header(const ServedResponse& r, std::string_view name) {
  for (const auto& [n, v] : r.headers) {
    if (n == name) return v;
  }
  return "<absent>";
}

// Directive name → sources, so that two headers compare regardless of directive order.
std::map<std::string, std::vector<std::string>> directives(const std::string& header_value) {
  std::map<std::string, std::vector<std::string>> out;
  std::string_view rest = header_value;
  while (!rest.empty()) {
    // Directives split on "; " and sources on single spaces. This parse expects exactly those
    // separators, and it reports a directive written twice as a failure.
    const std::size_t semi = rest.find("; ");
    std::string_view piece = rest.substr(0, semi);
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 2);
    std::vector<std::string> words;
    while (!piece.empty()) {
      const std::size_t space = piece.find(' ');
      words.emplace_back(piece.substr(0, space));
      piece = space == std::string_view::npos ? std::string_view() : piece.substr(space + 1);
    }
    const std::string name = words.front();
    EXPECT_EQ(out.count(name), 0u) << "directive written twice: " << name;
    out[name] = std::vector<std::string>(words.begin() + 1, words.end());
  }
  return out;
}

class PageServing : public ::testing::Test {
 protected:
  // Each test gets a fresh table built from files().
  PageServing() : fixture_(files()) {}

  static std::vector<std::pair<std::string, std::string>> files() {
    std::vector<std::pair<std::string, std::string>> f{
        {"/index.html", kPage},
        {"/assets/index-AbCd1234.js", "import{a}from\"./x.js\";"},
        {"/assets/index-AbCd1234.js.map", "{\"version\":3}"},
        {"/assets/index-EfGh5678.css", "body{margin:0}"},
        {"/assets/pdf.worker-IjKl9012.mjs", "self.onmessage=()=>{};"},
        {"/assets/a b.txt", "with a space"},
        {"/guide.html", "<!DOCTYPE html><p>guide</p>"},
        {"/docs/index.html", "<!DOCTYPE html><p>docs</p>"},
        {"/assets/logo.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"},
        {"/assets/\xEF\xBF\xBD.txt", "replacement"},
    };
    for (int i = 0; i < 24; ++i) f.emplace_back("/assets/chunk" + std::to_string(i) + ".js", "export{};");
    // Two of the listed files are scripts (the .js and the .mjs). With the 24 chunks that makes
    // the 26 hashes the policy check counts; the .js.map is not among them.
    return f;  // 26 scripts in all
  }

  ServedResponse serve(std::string_view path) const {
    return serve_page_request(fixture_.table(), kContentSecurityPolicy, path);
  }

  testing::AssetFixture fixture_;
};

// The .js.map row shows a file with no type of its own served as text/html. "a%20b.txt/" shows one
// trailing slash dropped before decoding. "%FF" decodes to U+FFFD, which matches the fixture key
// written with those bytes.
TEST_F(PageServing, EveryPathIsAnsweredFromTheTableByTheKeyOrder) {
  struct Case {
    const char* path;
    std::string body;
    const char* type;
    bool csp;
  } cases[] = {
      {"/", kPage, "text/html", true},
      {"", kPage, "text/html", true},
      {"/index.html", kPage, "text/html", true},
      {"/assets/nothing-here.js", kPage, "text/html", true},  // unknown asset: the page document
      {"/assets/index-AbCd1234.js", "import{a}from\"./x.js\";", "text/javascript", false},
      {"/assets/pdf.worker-IjKl9012.mjs", "self.onmessage=()=>{};", "text/javascript", false},
      {"/assets/index-AbCd1234.js.map", "{\"version\":3}", "text/html", false},  // no type of its own
      {"/assets/index-EfGh5678.css", "body{margin:0}", "text/css", false},
      {"/assets/a%20b.txt", "with a space", "text/plain", false},
      {"/assets/a%20b.txt/", "with a space", "text/plain", false},
      {"/guide", "<!DOCTYPE html><p>guide</p>", "text/html", true},    // "/" + path + ".html"
      {"/docs", "<!DOCTYPE html><p>docs</p>", "text/html", true},      // "/" + path + "/index.html"
      {"/docs/", "<!DOCTYPE html><p>docs</p>", "text/html", true},
      {"/assets/logo.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "image/svg+xml", false},
      {"/assets/%FF.txt", "replacement", "text/plain", false},  // invalid UTF-8 becomes U+FFFD
  };
  for (const Case& c : cases) {
    const ServedResponse r = serve(c.path);
    EXPECT_EQ(r.status, 200) << c.path;
    EXPECT_EQ(r.body, c.body) << c.path;
    EXPECT_EQ(header(r, "Content-Type"), c.type) << c.path;
    EXPECT_EQ(header(r, "Content-Security-Policy") != "<absent>", c.csp) << c.path;
    EXPECT_EQ(header(r, "Access-Control-Allow-Origin"), "tovalen://localhost") << c.path;
    // Counting headers catches any extra one: three with the policy, two without.
    EXPECT_EQ(r.headers.size(), c.csp ? 3u : 2u) << c.path;
  }
}

TEST_F(PageServing, ThePageDocumentsPolicyListsSelfAndEveryScriptHash) {
  const ServedResponse r = serve("/");
  const auto served = directives(header(r, "Content-Security-Policy"));
  // The expected policy is the static one with every table hash appended to script-src in table
  // order. Comparing maps ignores directive order, but source order inside a directive must match.
  auto expected = directives(std::string(kContentSecurityPolicy));
  std::vector<std::string>& scripts = expected["script-src"];
  for (std::string_view hash : fixture_.table().script_hashes) scripts.emplace_back(hash);
  EXPECT_EQ(served, expected);
  // 27 is 'self' plus the 26 fixture scripts. The 11 below is the number of directives the static
  // policy is expected to hold.
  EXPECT_EQ(served.at("script-src").size(), 27u);  // 'self' and 26 hashes
  EXPECT_EQ(served.at("script-src").front(), "'self'");
  EXPECT_EQ(served.at("style-src"), (std::vector<std::string>{"'self'", "'unsafe-inline'"}));
  EXPECT_EQ(served.size(), 11u);

  // "/" and "/index.html" resolve to the same key and so carry the same policy.
  EXPECT_EQ(directives(header(serve("/index.html"), "Content-Security-Policy")), served);
}

TEST(PageServingTable, ATableWithoutAPageDocumentAnswers500) {
  // A table whose only file is a script has no page document to fall back to.
  testing::AssetFixture empty({{"/assets/a.js", "x"}});
  EXPECT_EQ(serve_page_request(empty.table(), kContentSecurityPolicy, "/").status, 500);
}

TEST(CleanPagePath, OneTrailingAndOneLeadingSlashGoAndNothingIsThePageDocument) {
  // "//" loses one trailing slash, decodes to "/" and loses that leading slash, leaving "".
  // "/%2Fx" decodes to "//x" and keeps one slash. "/%e5%90" becomes one U+FFFD.
  const std::pair<const char*, const char*> cases[] = {
      {"/", "index.html"},          {"", "index.html"},     {"/a/b/", "a/b"},
      {"//", ""},                   {"/%E5%90%88.txt", "合.txt"}, {"/%2Fx", "/x"},
      {"/a%", "a%"},                {"/%e5%90", "\xEF\xBF\xBD"},
  };
  for (const auto& [path, cleaned] : cases) EXPECT_EQ(clean_page_path(path), cleaned) << path;
}

}  // namespace
}  // namespace tovalen::webview

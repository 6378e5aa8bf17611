#include "review/url_parser.h"

#include <gtest/gtest.h>

#include "lib/json_text.h"
#include "testing/temp_dir.h"

namespace tovalen::url {
namespace {

// The table was written by testdata/make_url_cases.js with a parser that follows the URL
// standard; every row must come out the same here.
TEST(UrlParser, AgreesWithTheStandardParserOnEveryTableRow) {
  const std::string path = std::string(TOVALEN_SOURCE_DIR) + "/native/tovalen-core/src/review/testdata/url_cases.json";
  const json table = json::parse(testing::read_file(path));
  ASSERT_GT(table["cases"].size(), 200u);
  for (const json& row : table["cases"]) {
    const std::string input = row["input"];
    SCOPED_TRACE("input: " + json(input).dump());
    const std::optional<Url> url = parse_url(input);
    ASSERT_EQ(url.has_value(), row["ok"].get<bool>()) << (url ? url->href() : std::string("(failure)"));
    if (!url) continue;
    EXPECT_EQ(url->href(), row["href"]);
    EXPECT_EQ(url->scheme + ":", row["protocol"]);
    EXPECT_EQ(url->username, row["username"]);
    EXPECT_EQ(url->password, row["password"]);
    EXPECT_EQ(url->host ? url->host->serialized : "", row["hostname"]);
    EXPECT_EQ(url->port ? std::to_string(*url->port) : "", row["port"]);
    EXPECT_EQ(url->pathname(), row["pathname"]);
    EXPECT_EQ(url->search(), row["search"]);
    EXPECT_EQ(url->hash(), row["hash"]);
  }
}

TEST(UrlParser, RequestTargetDropsTheFragmentAndKeepsUnicodeDomainsForTheClient) {
  struct Case {
    std::string input;
    std::string target;
  } cases[] = {
      {"https://api.example.com/v1/chat/completions#x", "https://api.example.com/v1/chat/completions"},
      {"http://127.0.0.1\\@evil.com/v1", "http://127.0.0.1/@evil.com/v1"},
      {"http://0x7f.1:8080/v1?q=a b", "http://127.0.0.1:8080/v1?q=a%20b"},
      {"https://\xe4\xbe\x8b\xe5\xad\x90.COM/v1", "https://\xe4\xbe\x8b\xe5\xad\x90.com/v1"},
  };
  for (const Case& c : cases) {
    const std::optional<Url> url = parse_url(c.input);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->request_target(), c.target);
  }
  EXPECT_EQ(parse_url("https://\xe4\xbe\x8b\xe5\xad\x90.com/")->host->serialized, "xn--fsqu00a.com");
}

// Found by fuzzing: a label mixing ASCII punctuation with non-ASCII letters was encoded, but its
// "xn--" form was then refused when the serialised URL was read again.
TEST(UrlParser, EncodedLabelsWithAsciiPunctuationParseAgain) {
  struct Case {
    std::string input;
    std::string href;  // as the standard parser writes it
  } cases[] = {
      {"https://`\xd2\x9f/", "https://xn--`-lzb/"},
      {"https://a\xd2\x9f!/", "https://xn--a!-quc/"},
  };
  for (const Case& c : cases) {
    const std::optional<Url> url = parse_url(c.input);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->href(), c.href);
    const std::optional<Url> again = parse_url(url->href());
    ASSERT_TRUE(again) << url->href();
    EXPECT_EQ(again->href(), c.href);
  }
}

// Found by fuzzing: a host with a C1 control (U+009E) was encoded to an "xn--" label that the
// parser refuses when reading it back. Such a host is refused in the first place, as a decoded
// label holding it would be.
TEST(UrlParser, HostsWithC1ControlsAreRefusedInEitherForm) {
  for (const std::string input : {"https:`\xc2\x9e/", "https://a\xc2\x80" "b/", "https://xn--`-0ba/"}) {
    EXPECT_FALSE(parse_url(input)) << input;
  }
}

}  // namespace
}  // namespace tovalen::url

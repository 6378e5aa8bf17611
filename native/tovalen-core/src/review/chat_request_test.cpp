/*
 * Pins the request body byte for byte, the prompt for each structured mode and the parsing of
 * Retry-After values. It also pins how endpoints are normalised and judged loopback before a
 * request is sent.
 */
#include "review/chat_request.h"

#include <gtest/gtest.h>

#include "review/ai_endpoint.h"
#include "review/answer_schema.h"

namespace tovalen {
namespace {

ShadowDoc one_unit_batch() {
  ShadowDoc doc;
  doc.format = "text";
  doc.source.sha256 = std::string(64, 'f');
  doc.units = {make_unit("document:1", "文本块 1", "Hello wrold")};
  return doc;
}

// A default config leaves the structured mode unset, so the body uses json_schema. The expected
// text spells out sorted keys, with content before role and schema before strict, and no spaces.
TEST(ReviewRequest, ExactBodyInSchemaMode) {
  ServiceConfig config;
  config.model = "gpt-test";
  const ShadowDoc batch = one_unit_batch();
  const std::string units = *units_to_json(batch.units);
  const std::string body = *build_review_request(batch, "查错别字", config);
  const std::string user = "文件格式：text\n源文件 SHA-256：" + std::string(64, 'f') + "\n检查要求：查错别字\nunits JSON：" + units;
  const std::string expected = R"({"messages":[{"content":)" + json(std::string(REVIEW_SYSTEM_PROMPT)).dump() +
                               R"(,"role":"system"},{"content":)" + json(user).dump() +
                               R"(,"role":"user"}],"model":"gpt-test","response_format":{"json_schema":{"name":)"
                               R"("tovalen_review","schema":)" + review_answer_schema().dump() +
                               R"(,"strict":true},"type":"json_schema"}})";
  EXPECT_EQ(body, expected);
  // Pins the prompt's length in bytes, so any change to its text shows up here.
  EXPECT_EQ(REVIEW_SYSTEM_PROMPT.size(), 336u);
}

TEST(ReviewRequest, ObjectModeCarriesTheSchemaInThePromptAndTemperatureWhenSet) {
  ServiceConfig config;
  config.model = "m";
  config.structuredMode = "json_object";
  config.temperature = 1.0;
  const json body = json::parse(*build_review_request(one_unit_batch(), "r", config));
  EXPECT_EQ(body["response_format"], (json{{"type", "json_object"}}));
  EXPECT_EQ(body["messages"][0]["content"], std::string(REVIEW_SYSTEM_PROMPT) + "\n" +
                                                std::string(kJsonObjectSchemaInstruction) + "\n" +
                                                review_answer_schema().dump());
  std::vector<std::string> keys;
  for (auto it = body.begin(); it != body.end(); ++it) keys.push_back(it.key());
  // Keys come back sorted, and temperature is present only because it is set.
  EXPECT_EQ(keys, (std::vector<std::string>{"messages", "model", "response_format", "temperature"}));
  // Written as a floating-point number, never dropped as an integer.
  EXPECT_NE(build_review_request(one_unit_batch(), "r", config)->find(R"("temperature":1.0})"), std::string::npos);
  config.temperature.reset();
  EXPECT_FALSE(json::parse(*build_review_request(one_unit_batch(), "r", config)).contains("temperature"));
}

// " 7" passes the printable-character check but fails on the space before the digit. The largest
// 64-bit value parses and is capped at 30; one more digit overflows and falls back to 5.
TEST(RetryAfterWait, PlainNumbersCappedElseFive) {
  const struct {
    std::optional<std::string> header;
    std::uint64_t seconds;
  } cases[] = {
      {std::nullopt, 5}, {"120", 30}, {"30", 30}, {"0", 0}, {"+7", 7}, {"7", 7}, {" 7", 5}, {"7.5", 5}, {"-1", 5},
      {"Wed, 21 Oct 2015 07:28:00 GMT", 5}, {"", 5}, {"+", 5}, {"99999999999999999999999", 5},
      {"18446744073709551615", 30}, {"7\x80", 5},
  };
  for (const auto& c : cases) EXPECT_EQ(retry_after_wait(c.header), c.seconds) << c.header.value_or("(none)");
}

// A path ending in "v1", with or without trailing slashes, gains "/chat/completions", and one
// already ending that way only loses its extra slashes. Other paths just lose a trailing slash,
// "V1" is left alone because the match is case-sensitive, and the text is not trimmed.
TEST(AiEndpoint, NormalisedPath) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"https://h/v1/", "https://h/v1/chat/completions"},
      {"https://h/v1", "https://h/v1/chat/completions"},
      {"https://h/v1/chat/completions///", "https://h/v1/chat/completions"},
      {"https://h/api/", "https://h/api"},
      {"https://h/V1", "https://h/V1"},
      {" https://h/v1 ", " https://h/v1 "},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_ai_endpoint(c.in), c.out) << c.in;
}

TEST(AiEndpoint, SchemeAndLoopbackOfTheSerialisedHost) {
  const struct {
    std::string endpoint;
    bool parses;
    std::string scheme;
    bool loopback;
    std::string request_url;
  } cases[] = {
      {"http://localhost:11434/v1", true, "http", true, "http://localhost:11434/v1/chat/completions"},
      {"http://LOCALHOST/v1", true, "http", true, "http://localhost/v1/chat/completions"},
      {"http://127.0.0.1/", true, "http", true, "http://127.0.0.1/"},
      {"http://127.1/v1", true, "http", true, "http://127.0.0.1/v1/chat/completions"},
      {"http://[::1]:8080/v1", true, "http", true, "http://[::1]:8080/v1/chat/completions"},
      {"http://[0:0::1]/v1", true, "http", true, "http://[::1]/v1/chat/completions"},
      {"http://127.0.0.1\\@evil.example/v1", true, "http", true, "http://127.0.0.1/@evil.example/v1/chat/completions"},
      {"http://localhost@evil.example/v1", true, "http", false, ""},
      {"http://localhost.example/v1", true, "http", false, ""},
      {"http://192.168.1.10/v1", true, "http", false, ""},
      {"http://127.0.0.2/v1", true, "http", false, ""},
      {"ftp://localhost/v1", true, "ftp", true, ""},
      {"HTTPS://API.example.com/v1#frag", true, "https", false, "https://api.example.com/v1"},
      {"mailto:a@b", true, "mailto", false, ""},
      {"not a url", false, "", false, ""},
      {"https://", false, "", false, ""},
      {"http://[::1/v1", false, "", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.endpoint);
    const std::optional<AiEndpoint> e = parse_ai_endpoint(c.endpoint);
    ASSERT_EQ(e.has_value(), c.parses);
    if (!e) continue;
    EXPECT_EQ(e->scheme, c.scheme);
    EXPECT_EQ(e->loopback, c.loopback);
    if (!c.request_url.empty()) {
      EXPECT_EQ(e->request_url, c.request_url);
    }
  }
}

}  // namespace
}  // namespace tovalen

/*
 * Drives review_send_batch against a FakeTransport whose script hands out one outcome per POST,
 * and checks what was sent, how long the exchange paused and what it answered. The exchange helper
 * records every POST, every requested pause and every client timeout. Each opened client registers
 * one timeout, so the number of timeouts is the number of clients, which tells a resend on the
 * same client apart from a whole second attempt.
 */
#include "review/chat_exchange.h"

#include <gtest/gtest.h>

#include "review/chat_request.h"
#include "review/fake_http_test_util.h"

namespace tovalen {
namespace {

using testing::ai_issue;
using testing::answer;
using testing::chat_body;
using testing::FakeTransport;
using testing::issues_answer;

// The key has a distinctive value so that tests can find it, or its masked form, in the headers
// and in error bodies.
const std::string kKey = "sk-secret-123";

ShadowDoc batch() {
  ShadowDoc doc;
  doc.format = "text";
  doc.source.sha256 = std::string(64, '0');
  // kGood below points into this text: bytes 6 to 11 of "Hello wrold" are "wrold".
  doc.units = {make_unit("document:1", "文本块 1", "Hello wrold")};
  return doc;
}

ServiceConfig exchange_config() {
  ServiceConfig c;
  c.provider = "p";
  c.model = "m";
  // A plain-http loopback address, so the request bypasses the proxy; timeoutSecs stays 0, which
  // gives the 120-second default.
  c.endpoint = "http://localhost:8080/v1";
  c.apiKey = kKey;
  return c;
}

struct Exchanged {
  Result<std::vector<Issue>> result;
  std::vector<testing::RecordedPost> posts;
  std::vector<std::chrono::seconds> sleeps;
  std::size_t clients = 0;
};

Exchanged exchange(FakeTransport& transport, const ServiceConfig& c = exchange_config()) {
  std::vector<std::chrono::seconds> sleeps;
  // The pause is recorded rather than taken, so the tests run without waiting and can compare the
  // requested durations.
  ExchangeServices services{transport, [&](std::chrono::seconds s) { sleeps.push_back(s); }};
  Result<std::vector<Issue>> result = review_send_batch(batch(), "查错", c, services);
  return Exchanged{std::move(result), transport.posts(), sleeps, transport.timeouts().size()};
}

const json kGood = json::array({ai_issue("document:1", 6, 11, "wrold", "world")});

TEST(ChatExchange, OnePostWithTheRequestHeadersAndBody) {
  FakeTransport t;
  t.script = {issues_answer(kGood)};
  const Exchanged run = exchange(t);
  ASSERT_TRUE(run.result) << run.result.error().message;
  ASSERT_EQ(run.result->size(), 1u);
  EXPECT_EQ((*run.result)[0].suggestion, "world");
  ASSERT_EQ(run.posts.size(), 1u);
  EXPECT_EQ(run.posts[0].url, "http://localhost:8080/v1/chat/completions");
  EXPECT_EQ(run.posts[0].headers,
            (std::vector<std::string>{"Authorization: Bearer " + kKey, "Content-Type: application/json"}));
  EXPECT_EQ(run.posts[0].body, *build_review_request(batch(), "查错", exchange_config()));
  EXPECT_TRUE(run.posts[0].bypass_proxy);  // plain http on this machine
  EXPECT_EQ(t.timeouts(), (std::vector<std::chrono::milliseconds>{std::chrono::seconds(120)}));
}

// A 429 is resent once per attempt, after the pause from retry_after_wait: "7" waits 7 seconds,
// "120" is capped at 30, a missing header gives 5, and "0" resends without a pause. Two 429s in a
// row use up that one resend, and the second comes back as ai_http_error; it is not an unusable
// answer, so no second attempt follows. In the last case the unusable 200 starts a second attempt
// that has its own resend, hence three posts and one pause.
TEST(ChatExchange, TooManyRequestsWaitsOncePerAttempt) {
  const struct {
    std::string name;
    std::vector<PostOutcome> script;
    std::size_t posts;
    std::vector<std::chrono::seconds> sleeps;
    std::string code;  // "" for success
  } cases[] = {
      {"retry-after 7", {answer(429, "slow", "7"), issues_answer(kGood)}, 2, {std::chrono::seconds(7)}, ""},
      {"retry-after capped", {answer(429, "", "120"), issues_answer(kGood)}, 2, {std::chrono::seconds(30)}, ""},
      {"no header", {answer(429, ""), issues_answer(kGood)}, 2, {std::chrono::seconds(5)}, ""},
      {"zero: no pause", {answer(429, "", "0"), issues_answer(kGood)}, 2, {}, ""},
      {"two in a row", {answer(429, "first"), answer(429, "second")}, 2, {std::chrono::seconds(5)}, "ai_http_error"},
      {"unusable, then 429, then good",
       {answer(200, "not json"), answer(429, "", "1"), issues_answer(kGood)},
       3,
       {std::chrono::seconds(1)},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTransport t;
    t.script.assign(c.script.begin(), c.script.end());
    const Exchanged run = exchange(t);
    EXPECT_EQ(run.posts.size(), c.posts);
    EXPECT_EQ(run.sleeps, c.sleeps);
    if (c.code.empty()) {
      EXPECT_TRUE(run.result) << run.result.error().message;
    } else {
      // Only the "two in a row" case fails, so these details are those of the second 429 answer.
      ASSERT_FALSE(run.result);
      EXPECT_EQ(run.result.error().code, c.code);
      EXPECT_EQ(run.result.error().details, (json{{"body", "second"}, {"status", 429}}));
    }
  }
}

// Each unusable answer is scripted twice: both attempts receive it, each on a new client with the
// same request body, and the second error is returned. Scripting the bad answer and then a good
// one shows that the second attempt alone is enough to recover.
TEST(ChatExchange, UnusableAnswersAreAskedForOnceMore) {
  const std::string fenced = chat_body("```json\n{\"issues\":[]}\n```");
  json commented = ai_issue("document:1", 6, 11, "wrold");
  commented["comment"] = "extra";
  const struct {
    std::string name;
    HttpAnswer bad;
    std::string code;
    std::string message_start;
  } cases[] = {
      {"not JSON", answer(200, "<html>"), "ai_response_invalid_json", "AI 响应不是合法 JSON："},
      {"empty body", answer(200, ""), "ai_response_invalid_json", "AI 响应不是合法 JSON："},
      {"unreadable body", HttpAnswer{200, std::nullopt, std::nullopt}, "ai_response_invalid_json", "AI 响应不是合法 JSON："},
      {"no choices", answer(200, "{}"), "ai_response_missing_content", "AI 响应缺少 choices[0].message.content"},
      {"content is an object",
       answer(200, R"({"choices":[{"message":{"content":{"issues":[]}}}]})"),
       "ai_response_missing_content", "AI 响应缺少 choices[0].message.content"},
      {"fenced content", answer(200, fenced), "ai_response_schema_error", "AI 结构化内容无法解析："},
      {"unknown issue key", issues_answer(json::array({commented})), "ai_response_schema_error",
       "AI 问题数据不符合约定：unknown field `comment`"},
  };
  // An answer with no body is read as empty text, so it fails as invalid JSON just like an empty
  // body; content given as an object rather than a string counts as missing content.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTransport t;
    t.script = {c.bad, c.bad};
    const Exchanged run = exchange(t);
    ASSERT_FALSE(run.result);
    EXPECT_EQ(run.result.error().code, c.code);
    // rfind from position 0 can only match at the start, so the message must begin with the
    // expected text.
    EXPECT_EQ(run.result.error().message.rfind(c.message_start, 0), 0u) << run.result.error().message;
    EXPECT_EQ(run.posts.size(), 2u);
    EXPECT_EQ(run.clients, 2u);  // a new client for the second attempt
    EXPECT_EQ(run.posts[0].body, run.posts[1].body);

    FakeTransport recovers;
    recovers.script = {c.bad, issues_answer(kGood)};
    EXPECT_TRUE(exchange(recovers).result);
  }
}

// Exactly 10000 issues pass; one more is refused as a schema error, which counts as unusable, so
// the request is posted twice before the refusal is returned.
TEST(ChatExchange, AtMostTenThousandIssuesPerAnswer) {
  // Distinct suggestions give distinct ids.
  json limit = json::array();
  for (int i = 0; i < 10000; ++i) limit.push_back(ai_issue("document:1", 6, 11, "wrold", std::to_string(i)));
  FakeTransport accepted;
  accepted.script = {issues_answer(limit)};
  const Exchanged run = exchange(accepted);
  ASSERT_TRUE(run.result) << run.result.error().message;
  EXPECT_EQ(run.result->size(), 10000u);

  limit.push_back(ai_issue("document:1", 6, 11, "wrold", "one more"));
  const HttpAnswer too_many = issues_answer(limit);
  FakeTransport refused;
  refused.script = {too_many, too_many};
  const Exchanged twice = exchange(refused);
  ASSERT_FALSE(twice.result);
  EXPECT_EQ(twice.result.error().code, "ai_response_schema_error");
  EXPECT_EQ(twice.result.error().message, "AI 返回问题数超过 10000，已拒绝处理");
  EXPECT_EQ(twice.posts.size(), 2u);
}

// Every case scripts a good answer after the failure, so the single recorded post shows that none
// of these errors leads to a resend or a second attempt. The error body's excerpt is cut to 500
// Unicode scalars, not bytes: with a three-byte character first, it is 502 bytes long. Invalid
// UTF-8 becomes U+FFFD, and a validation error such as an unknown unit is returned at once.
TEST(ChatExchange, ErrorsReturnedAtOnce) {
  const std::string long_body(600, 'x');
  const struct {
    std::string name;
    PostOutcome outcome;
    std::string code;
    std::string message;
    std::optional<json> details;
  } cases[] = {
      {"time-out", TransportError{TransportFailure::Timeout, "Timeout was reached"}, "ai_timeout",
       "AI 请求超过 120 秒未完成", std::nullopt},
      {"refused", TransportError{TransportFailure::Connect, "Couldn't connect to server"}, "network_failure",
       "AI 网络请求失败：Couldn't connect to server", std::nullopt},
      {"tls", TransportError{TransportFailure::Tls, "certificate problem"}, "network_failure",
       "AI 网络请求失败：certificate problem", std::nullopt},
      {"server error", answer(500, "\"boom\""), "ai_http_error", "AI 服务返回 HTTP 500",
       json{{"body", "\"boom\""}, {"status", 500}}},
      {"long body kept to 500 characters", answer(503, long_body), "ai_http_error", "AI 服务返回 HTTP 503",
       json{{"body", std::string(500, 'x')}, {"status", 503}}},
      {"characters, not bytes", answer(400, std::string(600, 'a').replace(0, 3, "\xe4\xb8\xad")), "ai_http_error",
       "AI 服务返回 HTTP 400", json{{"body", "\xe4\xb8\xad" + std::string(499, 'a')}, {"status", 400}}},
      {"invalid UTF-8 replaced", answer(502, "a\xff" "b"), "ai_http_error", "AI 服务返回 HTTP 502",
       json{{"body", "a\xef\xbf\xbd" "b"}, {"status", 502}}},
      {"empty body", answer(404, ""), "ai_http_error", "AI 服务返回 HTTP 404", json{{"body", ""}, {"status", 404}}},
      {"redirect not followed", answer(302, ""), "ai_http_error", "AI 服务返回 HTTP 302",
       json{{"body", ""}, {"status", 302}}},
      {"unknown unit", issues_answer(json::array({ai_issue("document:9", 0, 1, "H")})), "ai_location_invalid",
       "issues[0] 引用了不存在的 unitId：document:9", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTransport t;
    t.script = {c.outcome, issues_answer(kGood)};
    const Exchanged run = exchange(t);
    ASSERT_FALSE(run.result);
    EXPECT_EQ(run.result.error().code, c.code);
    EXPECT_EQ(run.result.error().cls, ErrorClass::Input);
    EXPECT_EQ(run.result.error().message, c.message);
    EXPECT_EQ(run.result.error().details, c.details);
    EXPECT_EQ(run.posts.size(), 1u);
  }
}

// A configured timeout of 7 seconds reaches both the client and the timeout message; a client that
// cannot be opened gives an internal error carrying the transport's own reason.
TEST(ChatExchange, TimeOutSettingAndClientSetupFailure) {
  ServiceConfig c = exchange_config();
  c.timeoutSecs = 7;
  FakeTransport t;
  t.script = {TransportError{TransportFailure::Timeout, "late"}};
  const Exchanged run = exchange(t, c);
  EXPECT_EQ(run.result.error().message, "AI 请求超过 7 秒未完成");
  EXPECT_EQ(t.timeouts(), (std::vector<std::chrono::milliseconds>{std::chrono::seconds(7)}));

  FakeTransport broken;
  broken.setup_failure = "no TLS backend";
  const Exchanged setup = exchange(broken);
  EXPECT_EQ(setup.result.error().code, "network_setup_failed");
  EXPECT_EQ(setup.result.error().cls, ErrorClass::Internal);
  EXPECT_EQ(setup.result.error().message, "no TLS backend");
}

// review.check masks the key in whatever it answers; only the error body's excerpt is masked
// here, before it is cut, so that the cut cannot leave a part of the key.
TEST(ChatExchange, TheErrorBodyIsMaskedBeforeItIsCut) {
  // In the second case the body is 495 characters and then the 13-character key, 508 in all.
  // Masking first leaves 495 plus "***", 498 characters, which fits inside the 500-character cut;
  // cutting first would have kept the key's first five characters.
  const struct {
    std::string name;
    std::string body;
    std::string shown;
  } cases[] = {
      {"echoed", "{\"error\":\"bad key " + kKey + "\"}", "{\"error\":\"bad key ***\"}"},
      {"across the cut", std::string(495, 'x') + kKey, std::string(495, 'x') + "***"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTransport echo;
    echo.script = {answer(401, c.body)};
    const Exchanged run = exchange(echo);
    EXPECT_EQ(run.result.error().details->at("body"), c.shown);
  }
}

// An https endpoint on a remote host keeps the environment's proxy. Its trailing slash is dropped
// when the request URL is formed, and an empty issues array gives a successful empty result.
TEST(ChatExchange, HttpsAndRemoteEndpointsUseTheEnvironmentsProxy) {
  ServiceConfig c = exchange_config();
  c.endpoint = "https://api.example.com/v1/chat/completions/";
  FakeTransport t;
  t.script = {issues_answer(json::array())};
  const Exchanged run = exchange(t, c);
  ASSERT_TRUE(run.result);
  EXPECT_TRUE(run.result->empty());
  EXPECT_EQ(run.posts[0].url, "https://api.example.com/v1/chat/completions");
  EXPECT_FALSE(run.posts[0].bypass_proxy);
}

}  // namespace
}  // namespace tovalen

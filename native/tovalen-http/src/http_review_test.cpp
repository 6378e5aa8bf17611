// The review against real chat-completions servers on the loopback interface, through the
// HTTP client library as the program loads it.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "inspect/inspect_document.h"
#include "loopback_server_test_util.h"
#include "review/chat_request.h"
#include "review/http_plugin_abi.h"
#include "review/plugin_http_transport.h"
#include "review/review_check.h"
#include "testing/temp_dir.h"

namespace tovalen {
namespace {

using testing::ChatServer;
using testing::http_reply;
using testing::Reply;

// Sent as apiKey in every service config; the tests check that it arrives as the Bearer credential
// and that it is never echoed back in error details or console output.
const std::string kKey = "sk-loopback-7f3a";

// Wraps `content` as the assistant message of the single choice in a chat-completions answer.
std::string chat_body(const std::string& content) {
  return json{{"choices", json::array({json{{"message", {{"role", "assistant"}, {"content", content}}}}})}}.dump();
}

// One issue over bytes 6 to 11 of the fixture's "Hello wrold\n": "Hello " is 6 bytes, so "wrold"
// fills bytes 6 through 10 and the end offset is 11.
std::string good_answer() {
  const json issue = {{"issueType", "错别字"}, {"severity", "medium"}, {"unitId", "document:1"}, {"startUtf8", 6},
                      {"endUtf8", 11},        {"original", "wrold"},  {"suggestion", "world"}, {"reason", "拼写"},
                      {"confidence", 0.9},    {"requiresConfirmation", false}};
  return http_reply(200, chat_body(json{{"issues", {issue}}}.dump()));
}

HttpTransport& real_transport() {
  // Loaded once per test binary by this function-local static. A failed load is kept as well, so
  // every later call throws again with the loader's message.
  static const Result<std::unique_ptr<HttpTransport>> loaded = load_plugin_http_transport(TOVALEN_HTTP_PLUGIN_FILE);
  if (!loaded) throw std::runtime_error(loaded.error().message);
  return *loaded.value();
}

// Sets an environment variable for the life of the object, then puts back what was there.
class ScopedEnv {
 public:
  // The old value is read before setenv overwrites it, so the destructor can put it back.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    // An empty previous_ means the variable was unset, so it is removed again rather than set to
    // an empty string.
    if (previous_) {
      ::setenv(name_, previous_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // Copying is deleted so the restore runs exactly once.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

// The review's outcome, plus every wait it asked for. The waits are recorded instead of slept, so
// retry delays can be compared and tests stay fast.
struct Review {
  Result<ReviewResult> result;
  std::vector<std::chrono::seconds> sleeps;
};

class LoopbackReview : public ::testing::Test {
 protected:
  // json::update replaces top-level keys, so `service_changes` can override endpoint or apiKey as
  // well as add fields such as structuredMode or timeoutSecs.
  json params(const std::string& endpoint, json service_changes = json::object()) {
    json service = {{"provider", "local"}, {"model", "m"}, {"endpoint", endpoint}, {"apiKey", kKey}};
    service.update(service_changes);
    return {{"service", service}, {"path", doc_}, {"requirement", "查错"}, {"consentToCloud", true}};
  }

  Review review(const json& p) {
    std::vector<std::chrono::seconds> sleeps;
    // The transport supplier hands out the shared plugin transport. The sleep hook only records;
    // the clock is the real steady clock, so time-outs are measured by the plugin's own limit.
    ReviewServices services{[]() -> Result<HttpTransport*> { return &real_transport(); },
                            [&](std::chrono::seconds s) { sleeps.push_back(s); },
                            [] { return std::chrono::steady_clock::now(); }};
    Result<ReviewResult> result = review_check(p, services);
    return Review{std::move(result), sleeps};
  }

  testing::TempDir dir_;
  // Members are initialized in declaration order, so dir_ exists before this initializer writes
  // the document into it.
  std::string doc_ = dir_.write("doc.txt", "Hello wrold\n");
};

TEST_F(LoopbackReview, SendsTheExactRequestInBothModes) {
  const Result<ShadowDoc> doc = inspect_document(doc_);
  ASSERT_TRUE(doc);
  for (const json& changes : {json{{"structuredMode", "json_schema"}},
                              json{{"structuredMode", "json_object"}, {"temperature", 0.3}, {"timeoutSecs", 30}}}) {
    SCOPED_TRACE(changes.dump());
    ChatServer server({Reply{good_answer()}});
    // The endpoint ends in "/v1/", yet the request line below shows no doubled slash before
    // chat/completions.
    const Review r = review(params(server.url("/v1/"), changes));
    ASSERT_TRUE(r.result) << r.result.error().message;
    ASSERT_EQ(r.result->issues.size(), 1u);
    EXPECT_EQ(r.result->issues[0].suggestion, "world");

    const std::vector<testing::ReceivedRequest> got = server.requests();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].request_line(), "POST /v1/chat/completions HTTP/1.1");
    EXPECT_EQ(got[0].header("Authorization"), "Bearer " + kKey);
    EXPECT_EQ(got[0].header("Content-Type"), "application/json");
    EXPECT_EQ(got[0].header("Host"), "127.0.0.1:" + std::to_string(server.port()));
    // The plugin appends an empty "Expect:" header, which keeps libcurl from adding its
    // 100-continue request.
    EXPECT_FALSE(got[0].has_header("Expect"));
    // The endpoint given here differs from the server's, and the expected body must still match,
    // so the endpoint does not enter the request body.
    json service = params("x", changes)["service"];
    const ServiceConfig config = std::get<ServiceConfig>(read_service_config(service));
    EXPECT_EQ(got[0].body, *build_review_request(*doc, "查错", config));
  }
}

TEST_F(LoopbackReview, ScriptedAnswers) {
  const std::string echo_401 = http_reply(401, "{\"error\":\"key " + kKey + " rejected\"}");
  // Each case lists the server's script, how many requests reached it, the waits asked for, and
  // the error code and details expected, with an empty code meaning success.
  const struct {
    std::string name;
    std::vector<Reply> script;
    std::size_t requests;
    std::vector<std::chrono::seconds> sleeps;
    std::string code;  // "" for success
    std::optional<json> details;
  } cases[] = {
      {"429 with Retry-After",
       {Reply{http_reply(429, "wait", "Retry-After: 3\r\n")}, Reply{good_answer()}}, 2, {std::chrono::seconds(3)}, "",
       std::nullopt},
      {"429 without Retry-After", {Reply{http_reply(429, "")}, Reply{good_answer()}}, 2, {std::chrono::seconds(5)},
       "", std::nullopt},
      {"two 429 in a row",
       {Reply{http_reply(429, "one", "Retry-After: 1\r\n")}, Reply{http_reply(429, "two", "Retry-After: 1\r\n")}},
       2, {std::chrono::seconds(1)}, "ai_http_error", json{{"body", "two"}, {"status", 429}}},
      {"500 keeps a scalar body", {Reply{http_reply(500, "\"boom\"")}}, 1, {}, "ai_http_error",
       json{{"body", "\"boom\""}, {"status", 500}}},
      {"500 with invalid UTF-8", {Reply{http_reply(500, "bad \xff\xfe end")}}, 1, {}, "ai_http_error",
       json{{"body", "bad \xef\xbf\xbd\xef\xbf\xbd end"}, {"status", 500}}},
      {"long error body cut to 500 characters", {Reply{http_reply(503, std::string(800, 'z'))}}, 1, {},
       "ai_http_error", json{{"body", std::string(500, 'z')}, {"status", 503}}},
      {"an echoed key is hidden", {Reply{echo_401}}, 1, {}, "ai_http_error",
       json{{"body", "{\"error\":\"key *** rejected\"}"}, {"status", 401}}},
      {"redirects are not followed",
       {Reply{http_reply(307, "", "Location: /elsewhere\r\n")}, Reply{good_answer()}}, 1, {}, "ai_http_error",
       json{{"body", ""}, {"status", 307}}},
      {"not JSON, twice", {Reply{http_reply(200, "<html>")}, Reply{http_reply(200, "<html>")}}, 2, {},
       "ai_response_invalid_json", std::nullopt},
      {"fenced content, twice",
       {Reply{http_reply(200, chat_body("```json\n{\"issues\":[]}\n```"))},
        Reply{http_reply(200, chat_body("```json\n{\"issues\":[]}\n```"))}},
       2, {}, "ai_response_schema_error", std::nullopt},
      {"no choices, twice", {Reply{http_reply(200, "{\"id\":1}")}, Reply{http_reply(200, "{\"id\":1}")}}, 2, {},
       "ai_response_missing_content", std::nullopt},
      {"unknown key, twice",
       {Reply{http_reply(200, chat_body("{\"issues\":[],\"extra\":1}"))},
        Reply{http_reply(200, chat_body("{\"issues\":[],\"extra\":1}"))}},
       2, {}, "ai_response_schema_error", std::nullopt},
      {"unusable, then good", {Reply{http_reply(200, "")}, Reply{good_answer()}}, 2, {}, "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChatServer server(c.script);
    const Review r = review(params(server.url()));
    // Scripts may hold replies that are never used, so the count shows how many attempts the
    // review made.
    EXPECT_EQ(server.requests().size(), c.requests);
    EXPECT_EQ(r.sleeps, c.sleeps);
    if (c.code.empty()) {
      EXPECT_TRUE(r.result) << r.result.error().message;
      continue;
    }
    ASSERT_FALSE(r.result);
    EXPECT_EQ(r.result.error().code, c.code) << r.result.error().message;
    EXPECT_EQ(r.result.error().details, c.details);
    // Retries go to the same path as the first request.
    for (const auto& req : server.requests()) EXPECT_EQ(req.request_line(), "POST /v1/chat/completions HTTP/1.1");
  }
}

TEST_F(LoopbackReview, TimeOutsBeforeTheHeadersAndDuringTheBody) {
  {
    // The whole reply is held back 3 seconds, past the 1-second limit, so no headers arrive. That
    // is ai_timeout, and it is not retried.
    ChatServer silent({Reply{good_answer(), std::chrono::milliseconds(3000)}});
    const Review r = review(params(silent.url(), {{"timeoutSecs", 1}}));
    ASSERT_FALSE(r.result);
    EXPECT_EQ(r.result.error().code, "ai_timeout");
    EXPECT_EQ(r.result.error().message, "AI 请求超过 1 秒未完成");
    EXPECT_EQ(silent.requests().size(), 1u);
  }
  {
    // Headers arrive, then the body stalls: the body counts as unreadable, an unusable answer.
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"cho";
    // Content-Length promises 100 bytes but only 5 arrive. Headers complete, so the plugin reports
    // a status with a failed body; the review treats this as an unusable answer, retries once, and
    // so makes two requests.
    ChatServer stalls({Reply{head, {}, std::chrono::milliseconds(3000)}, Reply{head, {}, std::chrono::milliseconds(3000)}});
    const Review r = review(params(stalls.url(), {{"timeoutSecs", 1}}));
    ASSERT_FALSE(r.result);
    EXPECT_EQ(r.result.error().code, "ai_response_invalid_json");
    EXPECT_EQ(stalls.requests().size(), 2u);
  }
}

TEST_F(LoopbackReview, ConnectionFailures) {
  // Nothing listens on this port, so the connection is refused, the plugin classes it as a connect
  // failure, and the review reports network_failure.
  const std::uint16_t port = testing::closed_port();
  const Review refused = review(params("http://127.0.0.1:" + std::to_string(port) + "/v1"));
  ASSERT_FALSE(refused.result);
  EXPECT_EQ(refused.result.error().code, "network_failure");
  EXPECT_EQ(refused.result.error().message.rfind("AI 网络请求失败：", 0), 0u);

  // A reply with no status line leaves the plugin without headers, which is reported as
  // network_failure after one request, with no retry.
  ChatServer hangs_up({Reply{"", {}, {}, true}});
  const Review closed = review(params(hangs_up.url()));
  ASSERT_FALSE(closed.result);
  EXPECT_EQ(closed.result.error().code, "network_failure");
  EXPECT_EQ(hangs_up.requests().size(), 1u);
}

TEST_F(LoopbackReview, SelfSignedCertificatesAreRefused) {
  // Both spellings are set to "*" so no proxy from the environment stands between the client and
  // the local TLS server.
  ScopedEnv direct("no_proxy", "*");
  ScopedEnv direct_upper("NO_PROXY", "*");
  testing::SelfSignedTlsServer tls;
  // Peer verification is always on, so the self-signed certificate fails the handshake. That is a
  // TLS failure, which surfaces as network_failure of class Input.
  const Review r = review(params("https://localhost:" + std::to_string(tls.port()) + "/v1"));
  ASSERT_FALSE(r.result);
  EXPECT_EQ(r.result.error().code, "network_failure");
  EXPECT_EQ(r.result.error().cls, ErrorClass::Input);
  EXPECT_GE(tls.handshakes_started(), 1);
  EXPECT_EQ(tls.requests_read(), 0);  // nothing, and so no key, went over the connection
}

TEST_F(LoopbackReview, AnswersBeyondTheSizeLimitAreUnusable) {
  // A good answer padded past the limit with white space (still valid JSON): it must not be read.
  std::string padded = json::parse(good_answer().substr(good_answer().find("\r\n\r\n") + 4)).dump();
  padded.append(kMaxAnswerBytes + 1 - padded.size(), ' ');
  const std::string huge = http_reply(200, padded);
  ChatServer server({Reply{huge}, Reply{huge}});
  const Review r = review(params(server.url()));
  ASSERT_FALSE(r.result);
  EXPECT_EQ(r.result.error().code, "ai_response_invalid_json");
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(LoopbackReview, LoopbackHttpNeverGoesThroughAnEnvironmentProxy) {
  ChatServer proxy({Reply{http_reply(502, "proxy")}, Reply{http_reply(502, "proxy")}});
  const std::string proxy_url = "http://127.0.0.1:" + std::to_string(proxy.port());
  ScopedEnv lower("http_proxy", proxy_url);
  ScopedEnv upper("HTTPS_PROXY", proxy_url);
  ScopedEnv all("ALL_PROXY", proxy_url);
  // Empty exception lists, so only the plugin's own bypass can keep the loopback service away from
  // the proxy.
  ScopedEnv no_exceptions("no_proxy", "");
  ScopedEnv no_exceptions_upper("NO_PROXY", "");

  ChatServer service({Reply{good_answer()}});
  const Review direct = review(params(service.url()));
  EXPECT_TRUE(direct.result) << direct.result.error().message;
  EXPECT_EQ(service.requests().size(), 1u);
  EXPECT_TRUE(proxy.requests().empty());

  // An https service is reached through the proxy that the environment names.
  const Review proxied = review(params("https://api.invalid/v1"));
  ASSERT_FALSE(proxied.result);
  EXPECT_EQ(proxied.result.error().code, "network_failure");
  ASSERT_EQ(proxy.requests().size(), 1u);
  EXPECT_EQ(proxy.requests()[0].request_line(), "CONNECT api.invalid:443 HTTP/1.1");
}

// A child's exit code, or 128 plus the signal number when it was killed, together with everything
// it wrote to stdout and stderr.
struct Ran {
  int code = -1;
  std::string out;
  std::string err;
};

Ran run_tovalen(const std::vector<std::string>& args) {
  std::vector<std::string> argv_s{TOVALEN_BINARY};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers point into argv_s, which stays alive until execv copies them in the child.
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  testing::TempDir capture;
  const std::string out_path = capture / "out", err_path = capture / "err";
  const pid_t pid = ::fork();
  // In the child, stdout and stderr are redirected to files, and 127 is returned if the binary
  // cannot be started.
  if (pid == 0) {
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  Ran ran;
  ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  ran.out = testing::read_file(out_path);
  ran.err = testing::read_file(err_path);
  return ran;
}

TEST_F(LoopbackReview, ConsoleCallAnswersTheReviewEnvelope) {
  // Each run is a separate process using the same server, which serves the next reply in its
  // script. The first run gets the good answer; the second gets a 401 whose body echoes the key.
  ChatServer server({Reply{good_answer()}, Reply{http_reply(401, "bad key " + kKey)}});
  const Ran ok = run_tovalen({"call", "review.check", "--params", params(server.url()).dump()});
  ASSERT_EQ(ok.code, 0) << ok.out << ok.err;
  const json env = json::parse(ok.out);
  EXPECT_EQ(env["ok"], true);
  EXPECT_EQ(env["action_id"], "review.check");
  EXPECT_EQ(env["schema"], "tovalen.review-result");
  EXPECT_EQ(env["batchCount"], 1);
  ASSERT_EQ(env["issues"].size(), 1u);
  EXPECT_EQ(env["issues"][0]["location"]["startUtf8"], 6);
  EXPECT_EQ(env["issues"][0]["confidence"], 0.9);
  // The key must not appear in the success envelope.
  EXPECT_EQ(ok.out.find(kKey), std::string::npos);

  const Ran failed = run_tovalen({"call", "review.check", "--params", params(server.url()).dump()});
  EXPECT_EQ(failed.code, 1);
  const json error = json::parse(failed.out)["error"];
  EXPECT_EQ(error["code"], "ai_http_error");
  // The echoed key is masked in the error details and appears neither on stdout nor on stderr.
  EXPECT_EQ(error["details"]["body"], "bad key ***");
  EXPECT_EQ(failed.out.find(kKey), std::string::npos);
  EXPECT_EQ(failed.err.find(kKey), std::string::npos);
}

}  // namespace
}  // namespace tovalen

/*
 * Exercises tovalen_call through a desktop set up in a temporary home, whose inner dispatcher is
 * wrapped to record the thread and parameters of each call. The tests check several things. Calls
 * run side by side, never on the caller's thread, beside a slow agent. Exceptions from dispatch
 * become reduced desktop_worker_failed envelopes numbered per task. review.check is completed from
 * the stored settings before its parameters are checked, and only for the exact id. The key
 * appears in no answer, error text or stored settings file.
 */
#include "desktop/bridge/tovalen_call.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "action/dispatch.h"
#include "agent/agent_test_fixture.h"
#include "desktop/desktop_test_support.h"
#include "loopback_server_test_util.h"
#include "testing/temp_dir.h"

namespace tovalen::desktop {
namespace {

namespace fs = std::filesystem;
using testing::Answered;

// A desktop in temporary folders whose dispatch is the real one, recording the thread of each
// call, unless a test puts in another.
class ActionBridge : public ::testing::Test {
 protected:
  // By default the recorder wraps the real dispatch.
  void SetUp() override { make_state([](std::string_view a, const json& p) { return dispatch(a, p); }); }

  void make_state(Dispatcher inner) {
    // The old desktop is destroyed before the new one is built, so two states never share the same
    // folders.
    state_.reset();
    state_ = desktop_setup(std::nullopt, DesktopFolders{home_ / "config", home_ / "data/keys"},
                           [this, inner = std::move(inner)](std::string_view action, const json& params) {
                             {
                               // Calls reach here from many worker threads at once, so the set and
                               // vector are guarded.
                               std::lock_guard lock(mutex_);
                               threads_.insert(std::this_thread::get_id());
                               seen_params_.push_back(params);
                             }
                             return inner(action, params);
                           });
  }

  Answered call(const std::string& action, json params) {
    return testing::call(*state_, "tovalen_call", json{{"action", action}, {"params", std::move(params)}});
  }

  void save_settings(json input) {
    const Answered saved = testing::call(*state_, "ai_settings_set", json{{"input", std::move(input)}});
    ASSERT_EQ(saved.kind, Answered::Kind::Json) << saved.text;
  }

  std::vector<json> seen_params() {
    std::lock_guard lock(mutex_);
    // Returns a copy taken under the lock, safe to read while calls still run.
    return seen_params_;
  }

  tovalen::testing::TempDir home_;
  std::mutex mutex_;
  std::set<std::thread::id> threads_;
  std::vector<json> seen_params_;
  std::unique_ptr<DesktopState> state_;
};

// No apiKey here; each test adds its own before saving.
const json kSettings = {{"provider", "p"}, {"model", "m"}, {"endpoint", "https://e/v1"}};
// The exact text answered for review.check while no key is stored.
const std::string kNoKeyAnswer = R"({"error":{"class":"input","code":"ai_settings_invalid","message":"尚未保存 API 密钥，请先打开 AI 设置"},"ok":false})";

TEST_F(ActionBridge, ManyCallsRunAtOnceBesideASlowOneAndNeverOnTheCallersThread) {
  tovalen::testing::ScopedEnv env;
  const std::string bin = home_ / "bin";
  fs::create_directories(bin);
  fs::copy_file(fs::path(TOVALEN_SOURCE_DIR) / "apps/tovalen-desktop/host/src/desktop/bridge/testdata/slow_agent.sh",
                bin + "/claude");
  fs::permissions(bin + "/claude", fs::perms(0755));
  // The temporary bin comes first, so the agent named "claude" resolves to the copied script.
  env.set("PATH", bin + ":/usr/bin:/bin");
  env.set("TMPDIR", home_.path());
  env.set("SLOW_AGENT_STARTED", home_ / "started");
  env.set("SLOW_AGENT_RELEASE", home_ / "release");
  const std::string source = home_.write("source.txt", "第一段\n");

  auto slow = testing::start_call(
      *state_, "tovalen_call",
      json{{"action", "agent.dispatch"},
           {"params", {{"agent", "claude"}, {"source", source}, {"output", home_ / "out.txt"},
                       {"annotations", {{{"note", "改一下"}}}}}}});
  ASSERT_TRUE(slow);
  // Polls for up to 600 × 50 ms = 30 s for the script's started marker.
  for (int i = 0; i < 600 && !fs::exists(home_ / "started"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(fs::exists(home_ / "started"));

  // A command of the window's thread answers at once while the agent runs.
  const Answered actions = testing::call(*state_, "tovalen_actions", json::object());
  // The command was answered before the call returned, even though the agent is still running.
  EXPECT_TRUE(actions.before_return);
  EXPECT_EQ(testing::call(*state_, "kv_get", json{{"key", "k"}}).text, "null");

  // 49 more calls, all started before any is waited for.
  std::vector<std::future<Answer>> quick;
  // Even i asks document.inspect and odd i asks document.formats: 25 and 24 calls, all started
  // before any answer is awaited.
  for (int i = 0; i < 49; ++i) {
    const json request = i % 2 == 0 ? json{{"action", "document.inspect"}, {"params", {{"path", source}}}}
                                     : json{{"action", "document.formats"}, {"params", json::object()}};
    auto future = testing::start_call(*state_, "tovalen_call", request);
    ASSERT_TRUE(future);
    quick.push_back(std::move(*future));
  }
  for (std::future<Answer>& f : quick) {
    ASSERT_EQ(f.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const Answered a = testing::to_answered(f.get());
    EXPECT_NE(a.text.find(R"("ok":true)"), std::string::npos) << a.text;
  }
  // All 49 answered while the slow call is still pending, so none of them queued behind it.
  EXPECT_EQ(slow->wait_for(std::chrono::seconds(0)), std::future_status::timeout);

  // Creating the release marker lets the slow agent finish.
  std::ofstream(home_ / "release") << "";
  ASSERT_EQ(slow->wait_for(std::chrono::seconds(60)), std::future_status::ready);
  const json envelope = json::parse(testing::to_answered(slow->get()).text);
  EXPECT_EQ(envelope["action_id"], "agent.dispatch");

  std::lock_guard lock(mutex_);
  // The test thread never ran dispatch, and at least two distinct worker threads did.
  EXPECT_EQ(threads_.count(std::this_thread::get_id()), 0u);
  EXPECT_GE(threads_.size(), 2u);
}

// The reduced envelope: exactly {error {class, code, message}, ok false}.
void expect_reduced(const Answered& answer, const std::string& code, const std::regex& message) {
  ASSERT_EQ(answer.kind, Answered::Kind::Json) << answer.text;
  const json got = json::parse(answer.text);
  // Exactly the two members ok and error, with exactly three inside error.
  ASSERT_EQ(got.size(), 2u) << answer.text;
  EXPECT_EQ(got["ok"], false);
  ASSERT_EQ(got["error"].size(), 3u) << answer.text;
  EXPECT_EQ(got["error"]["code"], code);
  // Only desktop_worker_failed has class internal; the other reduced codes are input errors.
  EXPECT_EQ(got["error"]["class"], code == "desktop_worker_failed" ? "internal" : "input");
  EXPECT_TRUE(std::regex_match(got["error"]["message"].get<std::string>(), message)) << answer.text;
}

TEST_F(ActionBridge, AnExceptionInsideDispatchFailsOnlyItsOwnCall) {
  make_state([](std::string_view action, const json& params) -> json {
    if (action == "throw.std") throw std::runtime_error("bad \"quote\" \\ \n\x01 end");
    if (action == "throw.other") throw 42;
    return dispatch(action, params);
  });
  const Answered first = call("throw.std", json::object());
  expect_reduced(first, "desktop_worker_failed",
                 std::regex(R"(后台任务异常终止：task ([1-9][0-9]*) panicked with message "bad \\"quote\\" \\\\ \\n\\u\{1\} end")"));
  const Answered second = call("throw.other", json::object());
  // A non-std exception yields only "task N panicked", with no message part.
  expect_reduced(second, "desktop_worker_failed", std::regex(R"(后台任务异常终止：task [1-9][0-9]* panicked)"));
  // The first 27 bytes are the nine-character prefix, so 40 bytes reach into "task N panick"; the
  // two prefixes differ only in the task number.
  EXPECT_NE(json::parse(first.text)["error"]["message"].get<std::string>().substr(0, 40),
            json::parse(second.text)["error"]["message"].get<std::string>().substr(0, 40));  // numbered per call
  // A later call still succeeds, so one failure leaves the bridge working.
  const Answered after = call("document.formats", json::object());
  EXPECT_NE(after.text.find(R"("ok":true)"), std::string::npos) << after.text;
}

TEST_F(ActionBridge, AnExceptionMessageNeverCarriesTheKey) {
  make_state([](std::string_view, const json& params) -> json {
    const std::string key = params.at("service").at("apiKey");
    // The key appears twice, so both occurrences must be masked.
    throw std::runtime_error("request with " + key + " failed; again " + key);
  });
  json input = kSettings;
  input["apiKey"] = "sk-in-a-message";
  save_settings(input);
  expect_reduced(call("review.check", json::object()), "desktop_worker_failed",
                 std::regex(R"(后台任务异常终止：task [1-9][0-9]* panicked with message "request with \*\*\* failed; again \*\*\*")"));
}

TEST_F(ActionBridge, ReviewCheckIsCompletedFromTheStoreSettingsAndKeyFirst) {
  make_state([](std::string_view, const json&) { return json{{"ok", true}}; });
  const json page_params = {{"path", "a.docx"}, {"requirement", "r"}, {"consentToCloud", false},
                            {"service", {{"apiKey", "from the page"}}}};
  // Without a stored key nothing else is looked at, not even the shape of the parameters.
  for (const json& params : {json::object(), json::array(), page_params}) {
    EXPECT_EQ(call("review.check", params).text, kNoKeyAnswer) << params.dump();
  }
  EXPECT_TRUE(seen_params().empty());

  json input = kSettings;
  // Surrounding spaces in the key are kept exactly as saved, as the expected service below shows.
  input["apiKey"] = " sk-stored ";
  input["temperature"] = 0.5;
  save_settings(input);
  // With a key stored, any params that are not an object answer invalid_params, still without
  // calling dispatch.
  for (const json& params : {json::array(), json(nullptr), json("x"), json(1)}) {
    expect_reduced(call("review.check", params), "invalid_params", std::regex("审校参数必须是对象"));
  }
  EXPECT_TRUE(seen_params().empty());

  ASSERT_EQ(call("review.check", page_params).text, R"({"ok":true})");
  json expected = page_params;
  // The page's service is replaced whole; timeoutSecs 120 and structuredMode json_schema come from
  // the store, not the page.
  expected["service"] = {{"provider", "p"},          {"model", "m"},          {"endpoint", "https://e/v1"},
                         {"timeoutSecs", 120},       {"structuredMode", "json_schema"},
                         {"temperature", 0.5},       {"apiKey", " sk-stored "}};
  ASSERT_EQ(seen_params().size(), 1u);
  EXPECT_EQ(seen_params()[0], expected);

  // Only the exact action id is completed.
  for (const char* other : {"Review.check", " review.check", "review.check ", "review.checks"}) {
    // Variant ids reach dispatch with the page's parameters unchanged, apiKey included.
    ASSERT_EQ(call(other, page_params).text, R"({"ok":true})");
    EXPECT_EQ(seen_params().back(), page_params) << other;
  }

  // A hand-edited settings file that fails validation stops the review before dispatch.
  const std::size_t before = seen_params().size();
  // timeoutSecs 3 lies outside the 5 to 600 seconds that the message names, so the stored settings
  // fail validation.
  std::ofstream(home_ / "config/ai-settings.json", std::ios::trunc)
      << R"({"provider":"p","model":"m","endpoint":"https://e/v1","timeoutSecs":3})";
  expect_reduced(call("review.check", page_params), "ai_settings_invalid", std::regex("超时时间必须在 5 到 600 秒之间"));
  EXPECT_EQ(seen_params().size(), before);
}

// A review through the real core and HTTP client against a chat service on the loopback
// interface: the key reaches the service's Authorization header and nothing the page sees.
TEST_F(ActionBridge, TheKeyAppearsInNoAnswerOrErrorText) {
  const std::string key = "sk-desktop-secret-4f9c1e";
  tovalen::testing::ScopedEnv env;
  // Keeps loopback requests away from any configured proxy.
  env.set("no_proxy", "*");
  const std::string doc = home_.write("doc.txt", "Hello wrold\n");
  const std::string issue =
      json{{"issues", {{{"issueType", "拼写"}, {"severity", "low"}, {"unitId", "document:1"}, {"startUtf8", 6},
                        {"endUtf8", 11}, {"original", "wrold"}, {"suggestion", "world"}, {"reason", "r"},
                        {"confidence", 0.9}, {"requiresConfirmation", false}}}}}
          .dump();
  const std::string chat = json{{"choices", {{{"message", {{"role", "assistant"}, {"content", issue}}}}}}}.dump();
  using tovalen::testing::ChatServer;
  using tovalen::testing::http_reply;
  using ServerReply = tovalen::testing::Reply;
  // Four replies in order: a chat answer with one issue, a 401 and a 500 whose bodies contain the
  // key, and a closed connection.
  ChatServer server({ServerReply{http_reply(200, chat)}, ServerReply{http_reply(401, "bad key " + key)},
                     ServerReply{http_reply(500, "{\"error\":\"" + key + "\"}")},
                     ServerReply{"", {}, {}, true}});

  json input = kSettings;
  input["endpoint"] = server.url("/v1");
  input["apiKey"] = key;
  input["timeoutSecs"] = 10;
  save_settings(input);
  const json params = {{"path", doc}, {"requirement", "查错"}, {"consentToCloud", true}};

  std::vector<std::string> texts;
  const Answered reviewed = call("review.check", params);
  EXPECT_NE(reviewed.text.find(R"("ok":true)"), std::string::npos) << reviewed.text;
  EXPECT_NE(reviewed.text.find("world"), std::string::npos);
  texts.push_back(reviewed.text);
  // These three reviews meet the 401, the 500 and the closed connection.
  for (int i = 0; i < 3; ++i) texts.push_back(call("review.check", params).text);  // 401, 500, closed
  texts.push_back(call("review.check", json::array()).text);
  json no_consent = params;
  no_consent["consentToCloud"] = false;
  texts.push_back(call("review.check", no_consent).text);
  texts.push_back(testing::call(*state_, "ai_settings_get", json::object()).text);
  json refused = input;
  refused["timeoutSecs"] = 1;
  texts.push_back(testing::call(*state_, "ai_settings_set", json{{"input", refused}}).text);

  // Four requests in all: the reviews with array params or without consent never reach the
  // service.
  ASSERT_EQ(server.requests().size(), 4u);
  EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer " + key);
  for (const std::string& text : texts) EXPECT_EQ(text.find(key), std::string::npos) << text;
  // The key is not written in plain text to either settings file.
  EXPECT_EQ(tovalen::testing::read_file(home_ / "config/ai-settings.json").find(key), std::string::npos);
  EXPECT_EQ(tovalen::testing::read_file(home_ / "config/ai-key.dpapi").find(key), std::string::npos);
}

}  // namespace
}  // namespace tovalen::desktop

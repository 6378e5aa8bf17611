#include "action/dispatch.h"

#include <gtest/gtest.h>

#include "action/action_table.h"
#include "action/envelope.h"
#include "action/params.h"
#include "testing/temp_dir.h"

namespace tovalen {
namespace {

std::vector<std::string> keys_in_output_order(const json& obj) {
  std::vector<std::string> keys;
  for (auto it = obj.begin(); it != obj.end(); ++it) keys.push_back(it.key());
  return keys;
}

TEST(Envelope, FailureShapeAndKeyOrder) {
  const json env = failure_envelope("x.y", input_error("some_code", "消息"));
  EXPECT_EQ(env.dump(), R"({"action_id":"x.y","error":{"class":"input","code":"some_code","message":"消息"},"ok":false,"tool":"tovalen-core/1.2.1","version":1})");
  const json with = failure_envelope("a", with_details(with_details(refused_error("c", "m"), 1), json{{"k", 2}}));
  EXPECT_EQ(with["error"].dump(), R"({"class":"refused","code":"c","details":{"k":2},"message":"m"})");
  EXPECT_EQ(failure_envelope("a", internal_error("c", "m"))["error"]["class"], "internal");
}

TEST(Envelope, ObjectResultIsMergedOtherResultsGoUnderResult) {
  const json env = success_envelope("document.inspect", json{{"units", json::array()}, {"format", "text"}});
  EXPECT_EQ(keys_in_output_order(env),
            (std::vector<std::string>{"action_id", "format", "ok", "tool", "units", "version"}));
  EXPECT_EQ(success_envelope("a", json(5))["result"], 5);
}

TEST(Dispatch, UnknownIdsAreMatchedExactly) {
  for (const std::string id : {"x.y", "", "Document.Inspect", "document.inspect ", "document.inspect.extra"}) {
    const json env = dispatch(id, json::object());
    EXPECT_EQ(env["action_id"], id);
    EXPECT_EQ(env["error"]["code"], "unknown_action");
    EXPECT_EQ(env["error"]["class"], "input");
    EXPECT_EQ(env["error"]["message"], "未知动作：" + id);
    ASSERT_EQ(env["error"]["details"]["known"].size(), 12u);
    EXPECT_EQ(env["error"]["details"]["known"][2], "document.apply-track-changes");
  }
}

TEST(Dispatch, RequiredStringParameters) {
  struct Case {
    std::string action;
    json params;
    std::string message;
  } cases[] = {
      {"document.inspect", nullptr, "缺少字符串参数 path"},
      {"document.inspect", json::array({"a"}), "缺少字符串参数 path"},
      {"document.inspect", json::object(), "缺少字符串参数 path"},
      {"document.inspect", {{"path", 42}}, "缺少字符串参数 path"},
      {"document.verify", {{"path", nullptr}}, "缺少字符串参数 path"},
      {"document.diff", json::object(), "缺少字符串参数 before"},
      {"document.diff", {{"before", "a.txt"}}, "缺少字符串参数 after"},
  };
  for (const Case& c : cases) {
    const json env = dispatch(c.action, c.params);
    EXPECT_EQ(env["ok"], false);
    EXPECT_EQ(env["error"]["code"], "missing_param") << c.action << " " << c.params;
    EXPECT_EQ(env["error"]["message"], c.message);
    EXPECT_FALSE(env["error"].contains("details"));
  }
  // The empty text is present and reaches the inspection.
  EXPECT_NE(dispatch("document.inspect", {{"path", ""}})["error"]["code"], "missing_param");
}

TEST(Params, FlagsCountsAndOptionalTexts) {
  const json p = {{"t", true}, {"s", "true"}, {"one", 1}, {"neg", -5}, {"frac", 2.5}, {"txt", "60"}, {"n", 7}};
  EXPECT_TRUE(flag_param(p, "t"));
  EXPECT_FALSE(flag_param(p, "s"));
  EXPECT_FALSE(flag_param(p, "one"));
  EXPECT_FALSE(flag_param(json::array(), "t"));
  EXPECT_EQ(count_param(p, "neg"), 0u);
  EXPECT_EQ(count_param(p, "frac"), 0u);
  EXPECT_EQ(count_param(p, "txt"), 0u);
  EXPECT_EQ(count_param(p, "n"), 7u);
  EXPECT_EQ(optional_str(p, "txt").value_or("-"), "60");
  EXPECT_FALSE(optional_str(p, "n"));
}

TEST(Dispatch, FormatsListsTheRegistry) {
  const json env = dispatch("document.formats", nullptr);
  ASSERT_EQ(env["ok"], true);
  EXPECT_EQ(env["formats"].size(), 12u);
  EXPECT_EQ(env["refused"].size(), 3u);
  EXPECT_EQ(env["fallback"]["id"], "unsupported");
  EXPECT_EQ(keys_in_output_order(env["formats"][0]),
            (std::vector<std::string>{"caps", "extensions", "id", "label", "viewer"}));
  EXPECT_EQ(keys_in_output_order(env["formats"][0]["caps"]),
            (std::vector<std::string>{"annotate", "apply", "diff", "extract", "inspect"}));
}

TEST(Dispatch, EveryActionIdIsRouted) {
  for (const ActionRow& row : ACTIONS) {
    const json env = dispatch(row.id, json::object());
    EXPECT_EQ(env["action_id"], row.id);
    if (env["ok"] == false) {
      EXPECT_NE(env["error"]["code"], "unknown_action") << row.id;
    }
  }
}

}  // namespace
}  // namespace tovalen

/*
 * Tests the dispatch entry: the exact text and key order of failure and success envelopes, exact
 * matching of action ids, and missing_param errors for required string parameters. It also tests
 * that parameters nested deeper than kMaxParamsDepth are refused by both dispatch and
 * dispatch_text, that memory errors are caught by guarded_call, and that the parameter readers
 * work. It checks the format registry result and that every table id is routed. The depth tests
 * share nested_params, and one of them uses a TempDir to show that a refused export writes
 * nothing.
 */
#include "action/dispatch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <new>

#include "action/action_table.h"
#include "action/call_guard.h"
#include "action/dispatch_text.h"
#include "action/envelope.h"
#include "action/params.h"
#include "testing/temp_dir.h"

namespace tovalen {
namespace {

// Collects keys in iteration order. The tests expect this order to be alphabetical.
std::vector<std::string> keys_in_output_order(const json& obj) {
  std::vector<std::string> keys;
  for (auto it = obj.begin(); it != obj.end(); ++it) keys.push_back(it.key());
  return keys;
}

TEST(Envelope, FailureShapeAndKeyOrder) {
  const json env = failure_envelope("x.y", input_error("some_code", "消息"));
  // The whole text is compared, which pins the alphabetical key order, the tool name and version,
  // and the absence of details.
  EXPECT_EQ(env.dump(), R"({"action_id":"x.y","error":{"class":"input","code":"some_code","message":"消息"},"ok":false,"tool":"tovalen-core/1.2.1","version":1})");
  // with_details applied twice keeps only the last value, so details 1 is replaced by {"k":2}.
  const json with = failure_envelope("a", with_details(with_details(refused_error("c", "m"), 1), json{{"k", 2}}));
  EXPECT_EQ(with["error"].dump(), R"({"class":"refused","code":"c","details":{"k":2},"message":"m"})");
  EXPECT_EQ(failure_envelope("a", internal_error("c", "m"))["error"]["class"], "internal");
}

TEST(Envelope, ObjectResultIsMergedOtherResultsGoUnderResult) {
  // An object result is merged beside action_id, ok, tool and version. A non-object result, such
  // as 5, goes under result.
  const json env = success_envelope("document.inspect", json{{"units", json::array()}, {"format", "text"}});
  EXPECT_EQ(keys_in_output_order(env),
            (std::vector<std::string>{"action_id", "format", "ok", "tool", "units", "version"}));
  EXPECT_EQ(success_envelope("a", json(5))["result"], 5);
}

TEST(Dispatch, UnknownIdsAreMatchedExactly) {
  // Each id differs from a table id only by case, a trailing space or an extra part, or is empty.
  // All must be unknown, and the error echoes the id as given.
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
  // Null, array and empty parameters, a number and a null value all count as missing. For
  // document.diff, before is reported ahead of after.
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

// Parameters whose arrays and objects nest `levels` deep, the parameter object included.
json nested_params(std::size_t levels, const std::string& key = "x") {
  // Starts at 2 because the outer object and the innermost array each count: levels 3 gives
  // {"x":[[]]}. Any levels below 2 give {"x":[]}.
  json inner = json::array();
  for (std::size_t i = 2; i < levels; ++i) inner = json::array({std::move(inner)});
  return json{{key, std::move(inner)}};
}

TEST(Dispatch, ParametersNestedTooDeepAreRefusedBeforeTheActionRuns) {
  testing::TempDir dir;
  // Built once and only borrowed: copying a value (as the library copies, by recursion) is
  // what a hundred thousand levels must never meet.
  const json at_limit = nested_params(kMaxParamsDepth);
  const json over_limit = nested_params(kMaxParamsDepth + 1);
  // Two object levels wrap 255 more, 257 in all. An object counts as a level just as an array
  // does.
  const json object_level = {{"x", {{"y", nested_params(kMaxParamsDepth - 1)}}}};
  // With 100000 levels, the output is added so that a running export would write report.json,
  // which the last check rules out.
  json deep_records = nested_params(100000, "records");
  deep_records["output"] = dir / "report.json";
  const struct {
    std::string name;
    std::string action;
    const json& params;
    std::string code;  // "" for a result
  } cases[] = {
      {"at the limit", "document.formats", at_limit, ""},
      {"one level more", "document.formats", over_limit, "bad_json"},
      {"an object level counts too", "document.formats", object_level, "bad_json"},
      {"records a hundred thousand deep", "review.export", deep_records, "bad_json"},
      {"an inspection, printed without dispatch", "document.inspect", over_limit, "bad_json"},
      {"an unknown id is named first", "x.y", over_limit, "unknown_action"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case runs through both dispatch and dispatch_text, and the two envelopes must answer
    // alike.
    for (const json& env : {dispatch(c.action, c.params), dispatch_text(c.action, c.params).envelope}) {
      if (c.code.empty()) {
        EXPECT_EQ(env["ok"], true) << env.dump();
        continue;
      }
      // Every refusal here is of class input, the depth error as well as unknown_action.
      EXPECT_EQ(env["error"]["code"], c.code);
      EXPECT_EQ(env["error"]["class"], "input");
      if (c.code == "bad_json") {
        EXPECT_EQ(env["error"]["message"], "JSON 解析失败：参数嵌套超过 256 层");
      }
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "report.json"));
}

TEST(Dispatch, MemoryRunningOutInsideAnActionIsAnInternalError) {
  const struct {
    std::string name;
    std::function<Result<json>()> action;
  } cases[] = {
      {"bad_alloc", []() -> Result<json> { throw std::bad_alloc(); }},
      {"length_error", []() -> Result<json> { return json(std::string().append(std::string::npos, 'x')); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The parameters are shallow, so the depth check passes and the exception is what gets tested.
    // Appending npos characters passes max_size, so the standard library throws std::length_error.
    const Result<json> outcome = guarded_call("review.export", json::object(), c.action);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().code, "out_of_memory");
    EXPECT_EQ(outcome.error().cls, ErrorClass::Internal);
    EXPECT_EQ(outcome.error().message, "内存不足，动作 review.export 未能完成");
  }
  bool ran = false;
  // With 257 levels, guarded_call returns bad_json without calling run, which ran staying false
  // proves.
  const Result<json> refused = guarded_call("a.b", nested_params(kMaxParamsDepth + 1), [&]() -> Result<json> {
    ran = true;
    return json::object();
  });
  EXPECT_EQ(refused.error().code, "bad_json");
  EXPECT_FALSE(ran);
}

TEST(Params, FlagsCountsAndOptionalTexts) {
  // flag_param reads true only from a boolean, not from the text "true", the number 1 or a
  // non-object. count_param gives 0 for a negative, fractional or text value. optional_str gives
  // nothing for a number.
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
  // Null parameters are accepted because document.formats reads none. The registry has 12 formats
  // and 3 refused ones.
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
  // Given an empty object, each id must reach its own action. An error is allowed, but never
  // unknown_action.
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

/*
 * Checks the order in which read_dispatch_request reports its first failure, how it treats
 * optional and mistyped values, and how to_json lays out a DispatchReport. Table-driven tests run
 * every case and tag each failure with the case's description.
 */
#include "agent/dispatch_request.h"

#include <gtest/gtest.h>

#include "agent/dispatch_report.h"

namespace tovalen {
namespace {

// The three required strings; the tests add or replace members on top of these through `with`.
const json kRequired = {{"agent", "claude"}, {"source", "a.txt"}, {"output", "b.txt"}};

// Takes the params by value, so kRequired is never changed; keys in `extra` overwrite same-named
// ones.
json with(json params, const json& extra) {
  for (const auto& [key, value] : extra.items()) params[key] = value;
  return params;
}

TEST(ReadDispatchRequest, FirstFailureInReadingOrder) {
  struct Case {
    const char* what;
    json params;
    const char* message;
  };
  // The cases follow the reading order. A bad annotation wins over a missing agent, and a mistyped
  // expectedSourceSha256 is passed over, so the missing output is what gets reported. A params
  // array has no agent and fails as missing_param.
  const std::vector<Case> cases = {
      {"annotations null", with(kRequired, {{"annotations", nullptr}}), "annotations 必须是数组"},
      {"annotations an object", with(kRequired, {{"annotations", json::object()}}), "annotations 必须是数组"},
      {"note not a string", with(kRequired, {{"annotations", {{{"note", 5}}}}}), "每条标注都要有 note"},
      {"element not an object", with(kRequired, {{"annotations", {"note"}}}), "每条标注都要有 note"},
      {"bad annotations before a missing agent", {{"annotations", {json::object()}}}, "每条标注都要有 note"},
      {"params not an object", json::array(), "缺少字符串参数 agent"},
      {"agent and source missing", {{"output", "b.txt"}}, "缺少字符串参数 agent"},
      {"agent not a string", with(kRequired, {{"agent", 1}}), "缺少字符串参数 agent"},
      {"source missing", {{"agent", "claude"}, {"output", "b"}}, "缺少字符串参数 source"},
      {"output missing after a mistyped hash", {{"agent", "x"}, {"source", "a"}, {"expectedSourceSha256", 5}},
       "缺少字符串参数 output"},
  };
  for (const Case& c : cases) {
    auto request = read_dispatch_request(c.params);
    ASSERT_FALSE(request.ok()) << c.what;
    EXPECT_EQ(request.error().message, c.message) << c.what;
    EXPECT_EQ(request.error().cls, ErrorClass::Input) << c.what;
    EXPECT_FALSE(request.error().details.has_value()) << c.what;
    // The expected code is derived from the message: messages naming note or annotations belong to
    // bad_annotations, and all others to missing_param.
    const bool annotations = std::string_view(c.message).find("note") != std::string_view::npos ||
                             std::string_view(c.message).find("annotations") != std::string_view::npos;
    EXPECT_EQ(request.error().code, annotations ? "bad_annotations" : "missing_param") << c.what;
  }
}

// The first annotation's numeric unitId is dropped and its spaces kept. The second's unknown "z"
// is ignored, and its empty note is accepted.
TEST(ReadDispatchRequest, AnnotationsKeepOnlyStringFieldsUntrimmed) {
  auto request = read_dispatch_request(with(
      kRequired, {{"annotations",
                   {{{"note", " x "}, {"unitId", 3}}, {{"note", ""}, {"unitId", "paragraph:2"}, {"unitText", "t"}, {"z", 1}}}}}));
  ASSERT_TRUE(request.ok());
  ASSERT_EQ(request->annotations.size(), 2u);
  EXPECT_EQ(request->annotations[0].note, " x ");
  EXPECT_FALSE(request->annotations[0].unitId.has_value());
  EXPECT_FALSE(request->annotations[0].unitText.has_value());
  EXPECT_EQ(request->annotations[1].unitId, "paragraph:2");
  EXPECT_EQ(request->annotations[1].unitText, "t");
}

// An empty expectedSourceSha256 is kept as given, not taken as absent.
TEST(ReadDispatchRequest, OptionalValuesOfTheWrongTypeCountAsAbsent) {
  auto plain = read_dispatch_request(kRequired);
  ASSERT_TRUE(plain.ok());
  EXPECT_TRUE(plain->annotations.empty());
  EXPECT_FALSE(plain->expectedSourceSha256 || plain->instruction || plain->cwd || plain->dryRun);

  auto mistyped = read_dispatch_request(
      with(kRequired, {{"expectedSourceSha256", 1}, {"instruction", json::array()}, {"cwd", false}, {"dryRun", "true"}}));
  ASSERT_TRUE(mistyped.ok());
  EXPECT_FALSE(mistyped->expectedSourceSha256 || mistyped->instruction || mistyped->cwd || mistyped->dryRun);

  auto given = read_dispatch_request(
      with(kRequired, {{"expectedSourceSha256", ""}, {"instruction", "i"}, {"cwd", "/x"}, {"dryRun", true}}));
  ASSERT_TRUE(given.ok());
  EXPECT_EQ(given->expectedSourceSha256, "");
  EXPECT_EQ(given->instruction, "i");
  EXPECT_EQ(given->cwd, "/x");
  EXPECT_TRUE(given->dryRun);
}

// 30.0 gives 0 just as 2.5 does: a floating JSON number is refused even when it is whole. The
// uint64 maximum passes through unchanged.
TEST(ReadDispatchRequest, TimeoutIsANonNegativeWholeNumberElseZero) {
  struct Case {
    json value;
    std::uint64_t expected;
  } cases[] = {{-5, 0},  {2.5, 0}, {30.0, 0}, {"30", 0}, {nullptr, 0}, {30, 30},
               {json(std::numeric_limits<std::uint64_t>::max()), std::numeric_limits<std::uint64_t>::max()}};
  for (const auto& c : cases) {
    auto request = read_dispatch_request(with(kRequired, {{"timeoutSecs", c.value}}));
    ASSERT_TRUE(request.ok());
    EXPECT_EQ(request->timeoutSecs, c.expected) << c.value.dump();
  }
}

// A default report, as in a dry run. Its optional fields serialize as null, and keys come out
// ascending even though to_json lists them in another order.
TEST(DispatchReport, DryRunValuesAreNullsAndKeysSorted) {
  DispatchReport report;
  report.command = {"claude", std::string(kPromptPlaceholder)};
  const json out = to_json(report);
  std::vector<std::string> keys;
  for (const auto& item : out.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"agent", "command", "cwd", "durationMs", "exitCode", "label", "output",
                                            "outputExists", "permissionNote", "prompt", "source", "stderrTail",
                                            "stdoutTail", "timedOut"}));
  for (const char* key : {"durationMs", "exitCode", "stderrTail", "stdoutTail"}) EXPECT_TRUE(out[key].is_null()) << key;

  // Present zero-like values must serialize as themselves, not as null.
  report.exitCode = -1;
  report.durationMs = 0;
  report.stdoutTail = "";
  EXPECT_EQ(to_json(report)["exitCode"], -1);
  EXPECT_EQ(to_json(report)["durationMs"], 0);
  EXPECT_EQ(to_json(report)["stdoutTail"], "");
}

}  // namespace
}  // namespace tovalen

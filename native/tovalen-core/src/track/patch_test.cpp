/*
 * Tests read_patch at the level of JSON types only. Both record forms must give the same Patch,
 * every value that is read must be kept as it was read, and each malformed input must give a
 * bad_json error whose message names the first problem.
 */
#include "track/patch.h"

#include <gtest/gtest.h>

namespace tovalen {
namespace {

TEST(ReadPatch, ObjectAndArrayFormsGiveTheSameRecord) {
  // Two of the array forms differ only in the change's fourth value: reason may be left off or be
  // null. In the array forms, a null action_id and a null hash stand for their absence.
  const json forms[] = {
      json::parse(R"({"version": 1, "changes": [{"op": "replace_text", "old": "a", "new": "b"}]})"),
      json::parse(R"([1, null, null, [["replace_text", "a", "b"]]])"),
      json::parse(R"([1, null, null, [["replace_text", "a", "b", null]]])"),
      // Unknown keys are ignored whatever their value; null and a missing optional agree.
      json::parse(R"({"version": 1, "action_id": null, "extra": {"x": [1]},
                      "changes": [{"op": "replace_text", "old": "a", "new": "b", "reason": null, "why": 5}]})"),
  };
  for (const json& form : forms) {
    auto patch = read_patch(form);
    ASSERT_TRUE(patch) << form.dump() << " " << patch.error().message;
    EXPECT_EQ(patch->version, 1u);
    EXPECT_FALSE(patch->action_id);
    EXPECT_FALSE(patch->expected_input_sha256);
    ASSERT_EQ(patch->changes.size(), 1u);
    EXPECT_EQ(patch->changes[0].op, "replace_text");
    EXPECT_EQ(patch->changes[0].old, "a");
    EXPECT_EQ(patch->changes[0].new_text, "b");
    EXPECT_FALSE(patch->changes[0].reason);
  }
}

TEST(ReadPatch, KeepsEveryFieldItReads) {
  auto patch = read_patch(json::parse(R"({
      "version": 2, "action_id": "x.y", "expected_input_sha256": "ABC",
      "changes": [{"op": "delete", "old": "", "new": "", "reason": "why"},
                  ["replace_text", "o", "n", "r"]]})"));
  ASSERT_TRUE(patch);
  // Values are not judged here: version 2, a foreign action and an empty old are the writer's.
  EXPECT_EQ(patch->version, 2u);
  EXPECT_EQ(patch->action_id, "x.y");
  EXPECT_EQ(patch->expected_input_sha256, "ABC");
  ASSERT_EQ(patch->changes.size(), 2u);
  EXPECT_EQ(patch->changes[0].op, "delete");
  EXPECT_EQ(patch->changes[0].reason, "why");
  EXPECT_EQ(patch->changes[1].reason, "r");
  // 4294967295 is the largest value that fits the uint32 version, so it is read. An empty change
  // list also passes, because the writer is the one that refuses it.
  EXPECT_TRUE(read_patch(json::parse(R"({"version": 4294967295, "changes": []})")));
}

// Each case pairs a patch with a substring that the message must contain. An empty problem matches
// any message, so those cases check only the code, the class and the prefix.
TEST(ReadPatch, UnreadablePatchesAreBadJsonNamingTheFirstProblem) {
  struct Case {
    const char* patch;
    const char* problem;  // the value or field the reader's description must name
  } cases[] = {
      {"null", "null"},
      {R"("{\"version\": 1}")", "string"},
      {"5", "5"},
      {R"({"version": 1.0, "changes": []})", "1.0"},
      {R"({"version": -1, "changes": []})", "-1"},
      {R"({"version": 4294967296, "changes": []})", "4294967296"},
      {R"({"version": "1", "changes": []})", "\"1\""},
      {R"({"changes": []})", "version"},
      {R"({"version": 1})", "changes"},
      {R"({"version": 1, "changes": {}})", ""},
      {R"({"version": 1, "action_id": 3, "changes": []})", "3"},
      {R"({"version": 1, "changes": [{"op": "replace_text", "old": "a"}]})", "new"},
      {R"({"version": 1, "changes": [{"op": "replace_text", "old": "a", "new": null}]})",
       "null"},
      {R"({"version": 1, "changes": [{"op": "replace_text", "old": "a", "new": "b", "reason": 1}]})",
       "1"},
      {R"({"version": 1, "changes": ["replace_text"]})", "replace_text"},
      // The array forms: a patch needs all four values, a change three or four.
      {R"([1, [["replace_text", "a", "b"]]])", ""},
      {R"([1, null, null])", "3"},
      {R"([1, null, null, [], 9])", "5"},
      {R"([1, null, null, [["replace_text", "a"]]])", "2"},
      {R"([1, null, null, [["replace_text", "a", "b", null, 1]]])", "5"},
  };
  // 4294967296 is one more than the uint32 maximum. A string that holds JSON is not parsed again,
  // so it is rejected as a string.
  for (const Case& c : cases) {
    auto patch = read_patch(json::parse(c.patch));
    ASSERT_FALSE(patch) << c.patch;
    EXPECT_EQ(patch.error().code, "bad_json") << c.patch;
    EXPECT_EQ(patch.error().cls, ErrorClass::Input);
    // A read failure carries no details; only the message says what went wrong.
    EXPECT_FALSE(patch.error().details);
    // rfind with position 0 returns 0 only when the message starts with the fixed prefix for a
    // JSON parse failure.
    EXPECT_EQ(patch.error().message.rfind("JSON 解析失败：", 0), 0u) << patch.error().message;
    EXPECT_NE(patch.error().message.find(c.problem), std::string::npos) << c.patch << " -> " << patch.error().message;
  }
}

}  // namespace
}  // namespace tovalen

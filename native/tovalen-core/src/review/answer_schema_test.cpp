/*
 * Pins the answer schema to its exact compact text. Also checks how units are written as JSON: key
 * order, escaping, the optional note and the error on invalid UTF-8.
 */
#include "review/answer_schema.h"

#include <gtest/gtest.h>

namespace tovalen {
namespace {

TEST(AnswerSchema, IsTheFixedCompactText) {
  const std::string expected =
      R"({"additionalProperties":false,"properties":{"issues":{"items":{"additionalProperties":false,"properties":{)"
      R"("cell":{"type":["string","null"]},"confidence":{"maximum":1,"minimum":0,"type":"number"},)"
      R"("endUtf8":{"minimum":0,"type":"integer"},"issueType":{"type":"string"},)"
      R"("original":{"minLength":1,"type":"string"},"reason":{"minLength":1,"type":"string"},)"
      R"("requiresConfirmation":{"type":"boolean"},)"
      R"("severity":{"enum":["info","low","medium","high","critical"],"type":"string"},)"
      R"("startUtf8":{"minimum":0,"type":"integer"},"suggestion":{"type":"string"},"unitId":{"type":"string"}},)"
      R"("required":["issueType","severity","unitId","startUtf8","endUtf8","original","suggestion","reason",)"
      R"("confidence","requiresConfirmation"],"type":"object"},"type":"array"}},"required":["issues"],"type":"object"})";
  EXPECT_EQ(review_answer_schema().dump(), expected);
  EXPECT_EQ(expected.size(), 780u);
  // Each call builds a fresh value, and the two values are equal.
  EXPECT_EQ(review_answer_schema(), review_answer_schema());
}

TEST(UnitsToJson, KeepsFieldOrderAndEscapesMinimally) {
  // An empty list still gives the brackets.
  EXPECT_EQ(*units_to_json({}), "[]");

  Unit plain = make_unit("paragraph:1", "段落 1", "a\nb\t\"c\"/\\ 中\x01\x7f");
  const std::string one = *unit_to_json(plain);
  EXPECT_EQ(one, R"({"id":"paragraph:1","kind":"paragraph","label":"段落 1","text":"a\nb\t\"c\"/\\ 中\u0001)"
                 "\x7f\",\"textSha256\":\"" +
                     plain.textSha256 + "\"}");

  Unit noted = make_unit("page:2", "第 2 页", "");
  // An empty note still counts as present, so "note":"" is written after textSha256.
  noted.note = "";
  const std::string two = *unit_to_json(noted);
  EXPECT_NE(two.find(R"("textSha256":")" + noted.textSha256 + R"(","note":""})"), std::string::npos);

  // A batch text is the units' texts between brackets, separated by commas.
  EXPECT_EQ(*units_to_json({plain, noted}), "[" + one + "," + two + "]");
}

TEST(UnitsToJson, InvalidUtf8IsAJsonError) {
  // A lone 0xff byte is not valid UTF-8, so dumping throws and the batch reports bad_json.
  const Result<std::string> bad = units_to_json({make_unit("document:1", "x", "\xff")});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().code, "bad_json");
}

}  // namespace
}  // namespace tovalen

/*
 * Checks the preview_left_out call: a preview refused two oversized pictures and one oversized
 * font answers those counts, an unknown preview answers zeros, and bodies that are not JSON or
 * lack a string id are rejected.
 */
#include "preview_call.h"

#include <gtest/gtest.h>

namespace tovalen::webview {
namespace {

TEST(PreviewCall, AnswersThePicturesAndFontsRefusedToAPreview) {
  PreviewBudgets previews;
  const PreviewAnswer huge{"asset://localhost/p0123456789abcdef/site/huge.png", 1000, false, true, true, 400'000'000};
  const PreviewAnswer other{"asset://localhost/p0123456789abcdef/site/other.png", 1000, false, true, true, 400'000'000};
  // Two different addresses of 400 000 000 pixels each are refused, so the preview's count of
  // refused pictures becomes 2.
  ASSERT_EQ(previews.charge("p0123456789abcdef", huge), PreviewRefusal::PictureTooLarge);
  ASSERT_EQ(previews.charge("p0123456789abcdef", other), PreviewRefusal::PictureTooLarge);
  // One byte past kPreviewFontBytes makes this answer refused once it is marked as a font.
  PreviewAnswer font{"asset://localhost/p0123456789abcdef/site/saved.ttf", kPreviewFontBytes + 1};
  font.font = true;
  ASSERT_EQ(previews.charge("p0123456789abcdef", font), PreviewRefusal::FontTooLarge);
  struct Case {
    const char* body;
    CallAnswer::Kind kind;
    const char* data;
  } cases[] = {
      {R"({"preview":"p0123456789abcdef"})", CallAnswer::Json, R"({"fonts":1,"pictures":2})"},
      {R"({"preview":"pfedcba9876543210"})", CallAnswer::Json, R"({"fonts":0,"pictures":0})"},
      {R"({"preview":7})", CallAnswer::Reject, "missing field `preview` for command preview_left_out"},
      {"not json", CallAnswer::Reject, "missing field `preview` for command preview_left_out"},
  };
  // The expected JSON lists fonts before pictures because nlohmann's default object keeps its keys
  // sorted, whatever order left_out_answer built them in.
  for (const Case& c : cases) {
    const CallAnswer answer = left_out_answer(previews, c.body);
    EXPECT_EQ(answer.kind, c.kind) << c.body;
    EXPECT_EQ(answer.data, c.data) << c.body;
  }
}

}  // namespace
}  // namespace tovalen::webview

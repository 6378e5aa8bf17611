#include "preview_call.h"

#include <gtest/gtest.h>

namespace tovalen::webview {
namespace {

TEST(PreviewCall, AnswersThePicturesRefusedToAPreview) {
  PreviewBudgets previews;
  const PreviewAnswer huge{"asset://localhost/p0123456789abcdef/site/huge.png", 1000, false, true, true, 400'000'000};
  const PreviewAnswer other{"asset://localhost/p0123456789abcdef/site/other.png", 1000, false, true, true, 400'000'000};
  ASSERT_EQ(previews.charge("p0123456789abcdef", huge), PreviewRefusal::PictureTooLarge);
  ASSERT_EQ(previews.charge("p0123456789abcdef", other), PreviewRefusal::PictureTooLarge);
  struct Case {
    const char* body;
    CallAnswer::Kind kind;
    const char* data;
  } cases[] = {
      {R"({"preview":"p0123456789abcdef"})", CallAnswer::Json, "2"},
      {R"({"preview":"pfedcba9876543210"})", CallAnswer::Json, "0"},
      {R"({"preview":7})", CallAnswer::Reject, "missing field `preview` for command preview_pictures_refused"},
      {"not json", CallAnswer::Reject, "missing field `preview` for command preview_pictures_refused"},
  };
  for (const Case& c : cases) {
    const CallAnswer answer = pictures_refused_answer(previews, c.body);
    EXPECT_EQ(answer.kind, c.kind) << c.body;
    EXPECT_EQ(answer.data, c.data) << c.body;
  }
}

}  // namespace
}  // namespace tovalen::webview

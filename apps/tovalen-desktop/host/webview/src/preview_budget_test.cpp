#include "preview_budget.h"

#include <gtest/gtest.h>

#include <string>

namespace tovalen::webview {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

PreviewAnswer picture(std::string_view address, std::uint64_t width, std::uint64_t height, std::uint64_t bytes = 1000) {
  return PreviewAnswer{address, bytes, false, true, true, width * height};
}

PreviewAnswer file(std::string_view address, std::uint64_t bytes, bool text = false) {
  return PreviewAnswer{address, bytes, text, false, false, 0};
}

TEST(PreviewBudget, OnePreviewIsHeldToItsBytesAndPictureAreaInAll) {
  using R = PreviewRefusal;
  struct Step {
    const char* preview;
    PreviewAnswer answer;
    PreviewRefusal refusal;
  } steps[] = {
      // A small page naming one 20000 × 20000 picture four times: never decoded.
      {"p1", file("page.html", 481, true), R::None},
      {"p1", picture("huge.png", 20000, 20000), R::PictureTooLarge},
      {"p1", picture("huge.png", 20000, 20000), R::PictureTooLarge},
      {"p1", picture("huge.png?again", 20000, 20000), R::PictureTooLarge},
      // Pictures within the bound until their pixels add up past it; the same address again is
      // the same picture and costs its pixels once.
      {"p1", picture("a.png", 9000, 9000), R::None},
      {"p1", picture("b.png", 9000, 9000), R::None},
      {"p1", picture("c.png", 9000, 9000), R::PicturesTooLarge},
      {"p1", picture("a.png", 9000, 9000), R::None},
      {"p1", picture("d.png", 4000, 9500), R::None},  // 2 × 81 + 38 megapixels: exactly the bound
      {"p1", picture("e.png", 1, 1), R::PicturesTooLarge},
      {"p1", PreviewAnswer{"f.png", 10, false, true, false, 0}, R::PictureUnmeasured},
      // Another preview has an account of its own.
      {"p2", picture("c.png", 9000, 9000), R::None},
      // An animation costs every frame, a progressive picture its coefficients: what the
      // header reader gives as decoded pixels.
      {"p2", picture("frames.gif", 10000, 10000 * 2), R::PictureTooLarge},
      // The file the panel shows may be large; what it loads beside it is held to a bound of
      // its own per answer. Bytes count every answer, the same address again too, and a
      // refusal charges nothing.
      {"p3", file("shown.png", 100 * kMiB), R::None},
      {"p3", file("big.bin", kPreviewAnswerBytes + 1), R::AnswerTooLarge},
      {"p3", file("rest.bin", kPreviewAnswerBytes), R::None},
      {"p3", file("rest.bin", kPreviewAnswerBytes), R::None},
      {"p3", file("rest.bin", kPreviewAnswerBytes), R::TooManyBytes},
      {"p3", file("last.bin", 28 * kMiB), R::None},
      {"p3", file("one-more-byte", 1), R::TooManyBytes},
      {"p3", picture("tiny.png", 1, 1, 1), R::TooManyBytes},
      // One text answer is held to its own bound.
      {"p4", file("long.html", kPreviewTextBytes, true), R::None},
      {"p4", file("longer.txt", kPreviewTextBytes + 1, true), R::TextTooLarge},
      {"p4", file("longer.bin", kPreviewTextBytes + 1), R::None},
  };
  PreviewBudgets budgets;
  int index = 0;
  for (const Step& step : steps) {
    EXPECT_EQ(budgets.charge(step.preview, step.answer), step.refusal) << "step " << index << " " << step.answer.address;
    ++index;
  }
}

TEST(PreviewBudget, ThePicturesOfOnePreviewAreCountedAndTheRefusedOnesTold) {
  PreviewBudgets budgets;
  // Twelve photos of 4000 × 3000 are shown.
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(budgets.charge("photos", picture("photo" + std::to_string(i) + ".jpg", 4000, 3000)), PreviewRefusal::None);
  }
  EXPECT_EQ(budgets.pictures_refused("photos"), 0u);
  // One small picture under many addresses: each address is a picture the web view asks for.
  for (std::uint64_t i = 0; i < kPreviewPictures; ++i) {
    ASSERT_EQ(budgets.charge("many", picture("dot.png?" + std::to_string(i), 1, 1, 70)), PreviewRefusal::None);
  }
  EXPECT_EQ(budgets.charge("many", picture("dot.png?again", 1, 1, 70)), PreviewRefusal::TooManyPictures);
  EXPECT_EQ(budgets.charge("many", picture("dot.png?0", 1, 1, 70)), PreviewRefusal::None);  // already counted
  EXPECT_EQ(budgets.charge("many", file("page.html", 70, true)), PreviewRefusal::None);
  // A refused address asked for again is one picture the page does not show; other refusals
  // are no picture.
  EXPECT_EQ(budgets.charge("many", picture("dot.png?again", 1, 1, 70)), PreviewRefusal::TooManyPictures);
  EXPECT_EQ(budgets.charge("many", picture("huge.png", 20000, 20000)), PreviewRefusal::PictureTooLarge);
  EXPECT_EQ(budgets.charge("many", file("long.txt", kPreviewTextBytes + 1, true)), PreviewRefusal::TextTooLarge);
  EXPECT_EQ(budgets.pictures_refused("many"), 2u);
  EXPECT_EQ(budgets.pictures_refused("unknown"), 0u);
}

PreviewAnswer font(std::string_view address, std::uint64_t bytes) {
  PreviewAnswer answer{address, bytes, false, false, false, 0};
  answer.font = true;
  return answer;
}

TEST(PreviewBudget, AFontPastItsBoundIsRefusedAndTold) {
  PreviewBudgets budgets;
  ASSERT_EQ(budgets.charge("site", file("page.html", 1000, true)), PreviewRefusal::None);
  // A CJK web font is served; a font past the bound is not, however it is named or asked for,
  // and each address refused is one font the page does not show.
  EXPECT_EQ(budgets.charge("site", font("cjk.woff2", 20 * kMiB)), PreviewRefusal::None);
  EXPECT_EQ(budgets.charge("site", font("at-the-bound.ttf", kPreviewFontBytes)), PreviewRefusal::None);
  EXPECT_EQ(budgets.charge("site", font("saved.ttf", 60 * kMiB)), PreviewRefusal::FontTooLarge);
  EXPECT_EQ(budgets.charge("site", font("saved.ttf", 60 * kMiB)), PreviewRefusal::FontTooLarge);
  EXPECT_EQ(budgets.charge("site", font("one-byte-more.otf", kPreviewFontBytes + 1)), PreviewRefusal::FontTooLarge);
  // The same bytes as no font are held to the bound of any answer only.
  EXPECT_EQ(budgets.charge("site", file("saved.bin", 60 * kMiB)), PreviewRefusal::None);
  EXPECT_EQ(budgets.fonts_refused("site"), 2u);
  EXPECT_EQ(budgets.pictures_refused("site"), 0u);
  EXPECT_EQ(budgets.fonts_refused("unknown"), 0u);
  // The web view parses a font the same as a preview's first answer.
  EXPECT_EQ(budgets.charge("shown", font("shown.ttf", 60 * kMiB)), PreviewRefusal::FontTooLarge);
}

TEST(PreviewBudget, AnAddressOfNoPreviewIsHeldToTheBoundsOfAPreviewsFirstAnswer) {
  PreviewBudgets budgets;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(budgets.charge("", file("big.bin", 200 * kMiB)), PreviewRefusal::None);
    EXPECT_EQ(budgets.charge("", picture("a.png", 9000, 9000)), PreviewRefusal::None);
  }
  EXPECT_EQ(budgets.charge("", picture("huge.png", 20000, 20000)), PreviewRefusal::PictureTooLarge);
  EXPECT_EQ(budgets.charge("", file("long.txt", kPreviewTextBytes + 1, true)), PreviewRefusal::TextTooLarge);
  EXPECT_EQ(budgets.charge("", file("huge.bin", kPreviewBytes + 1)), PreviewRefusal::TooManyBytes);
}

TEST(PreviewBudget, TheLeastRecentlyChargedPreviewIsForgottenFirst) {
  PreviewBudgets budgets;
  ASSERT_EQ(budgets.charge("first", picture("a.png", 9000, 9000)), PreviewRefusal::None);
  ASSERT_EQ(budgets.charge("second", picture("a.png", 9000, 9000)), PreviewRefusal::None);
  for (std::size_t i = 0; i + 2 < PreviewBudgets::kRemembered; ++i) {
    ASSERT_EQ(budgets.charge("other" + std::to_string(i), file("x", 1)), PreviewRefusal::None);
  }
  // "first" is charged again and so outlives "second", which the next preview pushes out.
  EXPECT_EQ(budgets.charge("first", picture("b.png", 9000, 9000)), PreviewRefusal::None);
  ASSERT_EQ(budgets.charge("newest", file("x", 1)), PreviewRefusal::None);
  EXPECT_EQ(budgets.charge("first", picture("c.png", 9000, 9000)), PreviewRefusal::PicturesTooLarge);
  EXPECT_EQ(budgets.charge("second", picture("b.png", 9000, 9000)), PreviewRefusal::None);
  EXPECT_EQ(budgets.charge("second", picture("c.png", 9000, 9000)), PreviewRefusal::None);
}

TEST(PreviewBudget, PagesOfOnePreviewLoadFromTheFolderOfItsFirstFile) {
  PreviewBudgets budgets;
  const std::string site = "asset://localhost/p0123456789abcdef/home/u/site/";
  EXPECT_EQ(budgets.scope_folder("p0123456789abcdef", site), site);
  // A page of a sub-folder, reached by a link, loads what the first page could.
  EXPECT_EQ(budgets.scope_folder("p0123456789abcdef", site + "more/deeper/"), site);
  EXPECT_EQ(budgets.scope_folder("p0123456789abcdef", site), site);
  // A page outside it, or of a folder whose name begins the same, loads from its own folder.
  EXPECT_EQ(budgets.scope_folder("p0123456789abcdef", "asset://localhost/p0123456789abcdef/home/u/"),
            "asset://localhost/p0123456789abcdef/home/u/");
  EXPECT_EQ(budgets.scope_folder("p0123456789abcdef", "asset://localhost/p0123456789abcdef/home/u/site2/"),
            "asset://localhost/p0123456789abcdef/home/u/site2/");
  // Another preview begins where its own first file lies; an address of no preview has no scope but its own.
  EXPECT_EQ(budgets.scope_folder("pfedcba9876543210", "asset://localhost/pfedcba9876543210/home/u/site/more/"),
            "asset://localhost/pfedcba9876543210/home/u/site/more/");
  EXPECT_EQ(budgets.scope_folder("", ""), "");
}

}  // namespace
}  // namespace tovalen::webview

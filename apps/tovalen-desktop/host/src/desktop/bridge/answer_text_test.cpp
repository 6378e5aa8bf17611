#include "desktop/bridge/answer_text.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace tovalen::desktop {
namespace {

// The text of an answer, whichever way it is held.
std::string text_of(Answer& answer) {
  if (auto* small = std::get_if<ResolveJson>(&answer)) return small->text;
  auto& large = std::get<ResolveLargeJson>(answer);
  EXPECT_TRUE(large.text.sealed());
  return std::string(large.text.view());
}

TEST(AnswerText, AnAnswerPastTheBoundIsRefusedAndOneUpToItIsWhole) {
  const std::string mib(std::size_t{1} << 20, 'x');
  AnswerText text;
  for (std::size_t i = 0; i < (kMaxAnswerBytes >> 20); ++i) text.add(mib);
  try {
    text.add("x");
    ADD_FAILURE() << "an answer past the bound was taken";
  } catch (const std::length_error& e) {
    EXPECT_STREQ(e.what(), kAnswerTooLargeText);
  }
  // Cleared, the text takes a whole answer again.
  text.clear();
  text.add(mib);
  Answer answer = std::move(text).resolve();
  EXPECT_EQ(text_of(answer).size(), mib.size());
}

// The action core catches the refusal inside its own guard and answers with a failure envelope,
// written after the pieces of the snapshot that came before it. Neither that envelope nor the
// answer as it stands may go to the page: the answer stays refused until it is cleared.
TEST(AnswerText, AnAnswerOnceRefusedTakesNothingMoreAndResolvesToTheRefusal) {
  const std::string mib(std::size_t{1} << 20, 'x');
  const auto refused = [](const auto& write) {
    try {
      write();
    } catch (const std::length_error& e) {
      return std::string(e.what()) == kAnswerTooLargeText;
    }
    return false;
  };
  const struct Case {
    const char* name;
    bool write_after;  // a failure envelope written after the refusal
  } cases[] = {{"a failure written after the refusal", true}, {"nothing written after it", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnswerText text;
    for (std::size_t i = 0; i < (kMaxAnswerBytes >> 20) - 1; ++i) text.add(mib);
    EXPECT_TRUE(refused([&] { text.add(mib + mib); }));
    if (c.write_after) EXPECT_TRUE(refused([&] { text.add(R"({"ok":false})"); }));
    EXPECT_TRUE(refused([&] { (void)std::move(text).resolve(); }));
    // Cleared, it is an answer like any other.
    text.clear();
    text.add(R"({"ok":false})");
    Answer answer = std::move(text).resolve();
    EXPECT_EQ(text_of(answer), R"({"ok":false})");
  }
}

TEST(AnswerText, ASmallTextStaysAStringAndALargeOneGoesIntoASharedBufferWhole) {
  struct Case {
    const char* name;
    std::size_t pieces;
    std::size_t piece_size;
    bool large;
  } cases[] = {
      {"nothing", 0, 0, false},
      {"one small piece", 1, 100, false},
      {"just below the bound", 1, kLargeAnswerBytes - 1, false},
      {"exactly the bound", 1, kLargeAnswerBytes, true},
      {"small pieces passing the bound", 40, kLargeAnswerBytes / 16, true},
      {"pieces of a large inspection", 5, std::size_t{1} << 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnswerText text;
    std::string expected;
    for (std::size_t i = 0; i < c.pieces; ++i) {
      const std::string piece(c.piece_size, static_cast<char>('a' + i % 26));
      text.add(piece);
      expected += piece;
    }
    Answer answer = std::move(text).resolve();
    EXPECT_EQ(std::holds_alternative<ResolveLargeJson>(answer), c.large);
    EXPECT_EQ(text_of(answer), expected);
  }
}

TEST(AnswerText, ClearingDropsWhatWasWritten) {
  AnswerText text;
  text.add(std::string(kLargeAnswerBytes * 2, 'x'));
  text.clear();
  text.add("{\"ok\":false}");
  Answer answer = std::move(text).resolve();
  ASSERT_TRUE(std::holds_alternative<ResolveJson>(answer));
  EXPECT_EQ(text_of(answer), "{\"ok\":false}");
}

}  // namespace
}  // namespace tovalen::desktop

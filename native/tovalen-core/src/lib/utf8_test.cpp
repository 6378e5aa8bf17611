#include "lib/utf8.h"

#include <gtest/gtest.h>

namespace tovalen::utf8 {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

TEST(Utf8, ValidationRejectsEveryInvalidForm) {
  struct Case {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain ascii", true},
      {"中文 é 😀", true},
      {"\xC0\xAF", false},          // overlong "/"
      {"\xE0\x80\xAF", false},      // overlong, three bytes
      {"\xED\xA0\x80", false},      // surrogate U+D800
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\x80", false},              // lone continuation
      {"\xE4\xB8", false},          // truncated at the end
      {"\xFF", false},
      {"\xF0\x9F\x98\x80", true},
  };
  for (const Case& c : cases) EXPECT_EQ(is_valid(c.bytes), c.valid) << c.bytes;
}

TEST(Utf8, LossyDecodingReplacesEachMaximalInvalidSubpartOnce) {
  struct Case {
    std::string bytes;
    std::string decoded;
  } cases[] = {
      {"a\xFF" "b", "a" + kFffd + "b"},
      {"\xE4\xB8" "x", kFffd + "x"},                       // truncated sequence: one replacement
      {"\xF0\x9F\x98", kFffd},                              // truncated four-byte at the end
      {"\xC0\xAF", kFffd + kFffd},                          // C0 never starts a sequence
      {"\xED\xA0\x80", kFffd + kFffd + kFffd},              // surrogate: each byte replaced
      {"\x80\x80", kFffd + kFffd},
      {"ok 中", "ok 中"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_lossy(c.bytes), c.decoded);
}

TEST(Utf8, CountsAndCutsByScalarValues) {
  const std::string text = "a中😀b";
  EXPECT_EQ(count_scalars(text), 4u);
  EXPECT_EQ(take_scalars(text, 2), "a中");
  EXPECT_EQ(take_scalars(text, 10), text);
  EXPECT_TRUE(is_char_boundary(text, 1));
  EXPECT_FALSE(is_char_boundary(text, 2));
}

TEST(Utf8, TrimsUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim("\u3000\u00A0 x y\t\n\u2029"), "x y");
  EXPECT_EQ(trim("\u200Bx"), "\u200Bx");  // zero-width space is not White_Space
  EXPECT_EQ(trim(" \r\n "), "");
  EXPECT_FALSE(has_non_white_space("\u2003\u0085"));
  EXPECT_TRUE(has_non_white_space("  .  "));
}

}  // namespace
}  // namespace tovalen::utf8

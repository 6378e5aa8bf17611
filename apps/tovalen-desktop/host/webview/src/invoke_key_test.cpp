/*
 * Checks Z85 on known input, and checks that eight fresh keys are 20 characters long, distinct,
 * and free of quotes, backslash, space, comma and semicolon. same_key must refuse any differing
 * byte or length.
 */
#include "invoke_key.h"

#include <gtest/gtest.h>

#include <set>

namespace tovalen::webview {
namespace {

TEST(InvokeKey, SixteenBytesBecomeTwentyZ85Characters) {
  // ZeroMQ's published Z85 example (8 bytes that read "HelloWorld"), twice over.
  const std::array<std::uint8_t, 16> hello{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B,
                                           0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85_encode(hello), "HelloWorldHelloWorld");
  EXPECT_EQ(z85_encode({}), "00000000000000000000");

  std::set<std::string> keys;
  for (int i = 0; i < 8; ++i) {
    const std::optional<std::string> key = new_invoke_key();
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->size(), 20u);
    EXPECT_EQ(key->find_first_of("\"'\\ ,;"), std::string::npos) << *key;
    keys.insert(*key);
  }
  EXPECT_EQ(keys.size(), 8u);
}

TEST(InvokeKey, SameKeyNeedsEveryByte) {
  EXPECT_TRUE(same_key("abc", "abc"));
  EXPECT_FALSE(same_key("abd", "abc"));
  EXPECT_FALSE(same_key("ab", "abc"));
  // Longer and shorter texts both fail, through the length check alone.
  EXPECT_FALSE(same_key("abcd", "abc"));
}

}  // namespace
}  // namespace tovalen::webview

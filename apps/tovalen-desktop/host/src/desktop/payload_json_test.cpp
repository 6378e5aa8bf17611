#include "desktop/payload_json.h"

#include <gtest/gtest.h>

#include "testing/stack_of.h"

namespace tovalen::desktop {
namespace {

// Every text reads as the JSON library reads it: the same value, or a refusal where it refuses.
TEST(PayloadJson, ReadsWhatTheJsonLibraryReads) {
  const std::string deep = std::string(5000, '[') + std::string(5000, ']');
  const std::string texts[] = {
      R"({"input":{"provider":"p","apiKey":"sk-1","temperature":0.5,"clearApiKey":false}})",
      " \t\r\n{ \"a\" : [ 1 , -2 , 3.5e2 , true , false , null , { } , [ ] ] } \n",
      R"({"key":"k","value":null})", "[]", "{}", "\"\"", "0", "-0", "-0.0", "1E+2", "1e-2",
      "18446744073709551615", "18446744073709551616", "-9223372036854775808", "-9223372036854775809",
      "123456789012345678901234567890", "0.1e999", deep,
      R"({"a":1,"a":{"b":2},"":"empty key"})",
      R"(["\"\\\/\b\f\n\r\t", "\u0041\u00e9\u4e2d\uD83D\uDE00", "中文 é 😀", "a\u0000b"])",
      // Refused:
      "", " ", "{", "}", "[1,]", "{\"a\":1,}", "{\"a\" 1}", "{a:1}", "[01]", "[1.]", "[.5]", "[+1]", "[1e]", "[-]",
      "[tru]", "[nul]", "[True]", "{}{}", "{} x", "\xEF\xBB\xBF{}", "[\"a\x01\"]", "[\"\t\"]", "[\"\\x\"]",
      "[\"\\u12\"]", "[\"\\uD83D\"]", "[\"\\uDE00\"]", "[\"\\uD83D\\u0041\"]", "[\"\xFF\"]", "[\"\xC3\"]",
      "[\"abc", "[\"abc\\\"]", "[1e400]", "[-1e400]", "// x\n{}", "[1]/*c*/", "\"\\", std::string(5000, '['),
  };
  // The library compares and writes 5,000 nested arrays by recursion: the cases run on a
  // stack large enough for any build's frames.
  tovalen::testing::on_stack_of(256u << 20, [&] {
    for (const std::string& text : texts) {
      SCOPED_TRACE(text.substr(0, 60));
      const json expected = json::parse(text, nullptr, false);
      const std::optional<json> read = read_payload_json(text);
      if (expected.is_discarded()) {
        EXPECT_FALSE(read) << read->dump();
      } else {
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, expected);
        EXPECT_EQ(read->dump(), expected.dump());  // the same number types too
      }
    }
  });
}

// Each string is decoded straight into its final buffer: no larger than the text it came from,
// so it was never grown (and copied) on the way.
TEST(PayloadJson, AStringIsBuiltInOneBuffer) {
  const std::string key(200, 'k');
  const std::optional<json> read = read_payload_json(R"({"input":{"apiKey":")" + key + R"("}})");
  ASSERT_TRUE(read);
  const std::string& held = read->at("input").at("apiKey").get_ref<const std::string&>();
  EXPECT_EQ(held, key);
  EXPECT_EQ(held.capacity(), key.size());
}

}  // namespace
}  // namespace tovalen::desktop

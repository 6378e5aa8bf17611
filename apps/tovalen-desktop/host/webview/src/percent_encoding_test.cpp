/*
 * Checks loose percent decoding, the lossy UTF-8 step, and that encoding any bytes and decoding
 * them back gives the same bytes.
 */
#include "percent_encoding.h"

#include <gtest/gtest.h>

namespace tovalen::webview {
namespace {

TEST(PercentEncoding, BytesAreDecodedAndLooseSignsKept) {
  const std::pair<const char*, std::string> cases[] = {
      {"a%20b", "a b"},
      {"%2Fhome%2Fu%2F%E5%90%88.docx", "/home/u/合.docx"},
      {"%ff%FF", "\xFF\xFF"},
      {"100%", "100%"},
      {"%2", "%2"},
      {"%zz", "%zz"},
      {"%%41", "%A"},
      {"+", "+"},
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(percent_decode(text), bytes) << text;
}

TEST(PercentEncoding, InvalidUtf8BecomesOneReplacementPerBrokenSequence) {
  const std::string r = "\xEF\xBF\xBD";
  const std::pair<const char*, std::string> cases[] = {
      {"%E5%90%88", "合"},
      {"%FF", r},
      {"a%E5%90", "a" + r},        // a truncated sequence is one replacement
      {"%E5%41", r + "A"},         // the byte that breaks it is kept
      {"%C0%AF", r + r},           // overlong form
      {"%ED%A0%80", r + r + r},    // a surrogate
      {"%F4%90%80%80", r + r + r + r},  // past U+10FFFF
      {"%F0%9F%98%80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& [text, decoded] : cases) EXPECT_EQ(percent_decode_utf8_lossy(text), decoded) << text;
}

TEST(PercentEncoding, AWholePathBecomesOneComponentAndDecodesBack) {
  const std::pair<std::string, const char*> cases[] = {
      {"/home/u/合.docx", "%2Fhome%2Fu%2F%E5%90%88.docx"},
      {"a-b_c.d~e", "a-b_c.d~e"},
      {"!*'();:@&=+$,?#[] %", "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%3F%23%5B%5D%20%25"},
      {std::string("\x00\xFF", 2), "%00%FF"},
  };
  for (const auto& [bytes, encoded] : cases) {
    EXPECT_EQ(percent_encode_component(bytes), encoded) << bytes;
    EXPECT_EQ(percent_decode(encoded), bytes) << encoded;
  }
}

}  // namespace
}  // namespace tovalen::webview

/*
 * Table test for is_web_font: each signature followed by extra bytes is recognised, while a
 * three-byte prefix, a wrong version word, other file headers and empty input are not.
 */
#include "web_font.h"

#include <gtest/gtest.h>

#include <string>

namespace tovalen::webview {
namespace {

TEST(WebFont, ToldByItsLeadingBytes) {
  struct Case {
    std::string leading;
    bool font;
  } cases[] = {
      {std::string("\0\1\0\0\0\x0a", 6), true},  // TrueType
      {"OTTO\0\x0a", true},                       // OpenType with PostScript outlines
      {"true", true},                             // Apple TrueType
      {"ttcf\0\2", true},                         // collection
      {"wOFF\0\1", true},
      {"wOF2\0\1", true},
      {std::string("\0\1\0", 3), false},          // cut short
      {std::string("\0\2\0\0", 4), false},
      {"\x89PNG", false},
      {"<!DOCTYPE html>", false},
      {"", false},
  };
  // On failure the leading bytes are printed, so the failing case can be seen.
  for (const Case& c : cases) EXPECT_EQ(is_web_font(c.leading), c.font) << c.leading;
}

}  // namespace
}  // namespace tovalen::webview

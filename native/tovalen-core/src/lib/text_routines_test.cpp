/*
 * Checks the SHA-256 hex helpers, whole-second Unix stamps and HTML escaping against fixed
 * expected strings.
 */
#include "lib/text_routines.h"

#include <gtest/gtest.h>

#include "lib/sha256.h"

namespace tovalen {
namespace {

TEST(Sha256Hex, PublishedVectorsInLowerCase) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  Sha256 streamed;
  // Feeding "abc" in two pieces must give the same digest as hashing it in one call.
  streamed.update("a");
  streamed.update("bc");
  EXPECT_EQ(streamed.hex_digest(), sha256_hex("abc"));
}

TEST(UnixStamp, WholeSecondsAndZeroBeforeEpoch) {
  using namespace std::chrono;
  // 1900 ms truncates to 1 second, and a time before 1970 clamps to 0.
  EXPECT_EQ(unix_stamp_at(system_clock::time_point(milliseconds(1900))), "unix:1");
  EXPECT_EQ(unix_stamp_at(system_clock::time_point(seconds(-5))), "unix:0");
  EXPECT_EQ(unix_stamp().rfind("unix:", 0), 0u);
}

TEST(EscapeHtml, FourReplacementsAmpersandFirst) {
  EXPECT_EQ(escape_html("5 < 6 & \"x\""), "5 &lt; 6 &amp; &quot;x&quot;");
  EXPECT_EQ(escape_html("it's"), "it's");
  // An existing entity is escaped again, because "&" is replaced like any other character.
  EXPECT_EQ(escape_html("&lt;"), "&amp;lt;");
}

}  // namespace
}  // namespace tovalen

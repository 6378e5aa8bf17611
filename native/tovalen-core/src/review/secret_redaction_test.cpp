/*
 * Checks redact_secret against a table of texts, each with its exact masked result. Then checks
 * that the JSON and error forms mask every string value while leaving object keys, numbers and the
 * error code as they are.
 */
#include "review/secret_redaction.h"

#include <gtest/gtest.h>

namespace tovalen {
namespace {

// In "surrounding white space goes with it", the untrimmed "  key  " is masked first, giving
// "a***b key". The trimmed "key" then masks the rest, giving "a***b ***".
TEST(SecretRedaction, EverySpellingOfTheKeyIsMasked) {
  const std::string key = "sk-a/b";
  const struct {
    std::string name;
    std::string text;
    std::string secret;
    std::string masked;
  } cases[] = {
      {"as sent", "key sk-a/b here", key, "key *** here"},
      {"twice, side by side", "sk-a/bsk-a/b", key, "******"},
      {"solidus escaped", R"({"e":"sk-a\/b"})", key, R"({"e":"***"})"},
      {"every character as \\u, either case", R"(\u0073\u006B\u002d\u0061\u002F\u0062!)", key, "***!"},
      {"escapes mixed with plain characters", R"(s\u006b-a\/b)", key, "***"},
      {"surrounding white space goes with it", "a  key  b key", "  key  ", "a***b ***"},
      {"the trimmed key alone", "[sk-a/b]", " sk-a/b\n", "[***]"},
      {"quote and backslash escaped", R"(x\"y\\z and x"y\z)", R"(x"y\z)", "*** and ***"},
      {"a backslash of the key read both ways", R"(a\\b a\b a\u005cb)", R"(a\b)", "*** *** ***"},
      {"line break and tab escaped", R"(k\n\tz)", "k\n\tz", "***"},
      {"non-ASCII plain and escaped", R"(密钥 \u5bc6\u94a5)", "密钥", "*** ***"},
      {"beyond the first plane as a surrogate pair", R"(\ud83d\udd11 🔑)", "🔑", "*** ***"},
      {"a lone half of a pair is not the key", R"(\ud83d)", "🔑", R"(\ud83d)"},
      {"an escape of another character is not the key", R"(sk-a\u002Eb)", key, R"(sk-a\u002Eb)"},
      {"a part of the key stays", "sk-a/", key, "sk-a/"},
      {"an empty key hides nothing", "text", "", "text"},
      {"a blank key hides nothing", "a b", " ", "a b"},
  };
  for (const auto& c : cases) {
    // All cases share one test, so the trace names the failing case in the message.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(redact_secret(c.text, c.secret), c.masked);
  }
}

TEST(SecretRedaction, EveryStringOfAValueAndAnError) {
  // Mixes a number, nested arrays and an object whose key is the secret itself.
  json value = {{"a", "k3y"}, {"list", json::array({1, "x k3y", json::array({json{{"k3y", "k3y"}}})})}};
  redact_secret_in(value, "k3y");
  // Only string values change: the 1 and the object key "k3y" stay.
  EXPECT_EQ(value, (json{{"a", "***"}, {"list", json::array({1, "x ***", json::array({json{{"k3y", "***"}}})})}}));

  // The details body holds the key in an escaped spelling, which must be masked just as the plain
  // one in the message is.
  const CoreError error = redact_secret_in(with_details(input_error("c", "bad k3y"), json{{"body", "k\\u0033y"}}), "k3y");
  EXPECT_EQ(error.message, "bad ***");
  EXPECT_EQ(error.details, (json{{"body", "***"}}));
  EXPECT_EQ(error.code, "c");
}

}  // namespace
}  // namespace tovalen

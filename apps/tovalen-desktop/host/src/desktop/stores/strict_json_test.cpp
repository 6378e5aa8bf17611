/*
 * Checks read_strict_object with short literal texts: which texts it reads as one object, where
 * the nesting bound falls, and how repeated top-level keys are reported. Each check calls the
 * reader directly, with a limit of 128 unless the bound itself is under test.
 */
#include "desktop/stores/strict_json.h"

#include <gtest/gtest.h>

namespace tovalen::desktop {
namespace {

// With levels 3 this builds {"a":[[]]}, the object plus two arrays, which is exactly at a limit of
// 3; levels must be at least 1.
std::string nested(int levels) {  // an object holding arrays, `levels` containers in all
  return "{\"a\":" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
}

TEST(StrictObject, AcceptsOneObjectAndNothingElse) {
  const struct {
    const char* name;
    std::string text;
    bool read;
  } cases[] = {
      {"plain", R"({"a":1})", true},
      {"white space around", " \t\r\n{\"a\":1} \n\t\r", true},
      {"empty object", "{}", true},
      {"byte-order mark", "\xEF\xBB\xBF{\"a\":1}", false},
      {"form feed before", "\f{}", false},
      {"a second object", R"({"a":1}{"b":2})", false},
      {"a trailing comma", R"({"a":1,})", false},
      {"text after", R"({"a":1} x)", false},
      {"an array", "[1]", false},
      {"a string", R"("x")", false},
      {"nothing", "", false},
      {"white space only", "  ", false},
      {"invalid UTF-8 in a string", "{\"a\":\"\xFF\"}", false},
      {"invalid UTF-8 outside", "{\"a\":1}\xFF", false},
      {"a comment", "{/* x */}", false},
      {"a number too large for a double", R"({"a":1e400})", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_strict_object(c.text, 128).has_value(), c.read) << c.name;
  }
}

TEST(StrictObject, BoundsTheNesting) {
  for (int limit : {127, 128}) {
    SCOPED_TRACE(limit);
    // nested(limit) sits exactly on the bound and is read, while one container more is refused, so
    // the bound is inclusive.
    EXPECT_TRUE(read_strict_object(nested(limit), limit));
    EXPECT_FALSE(read_strict_object(nested(limit + 1), limit));
  }
  // Deep nesting of objects counts the same way, and the bound holds far past it.
  EXPECT_FALSE(read_strict_object("{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}", 127));
}

TEST(StrictObject, ReportsTopLevelKeysGivenTwiceAndKeepsTheLastValue) {
  // b occurs three times, so its second and third occurrences are each listed; the x inside "a"
  // repeats below the top level and is not reported.
  const std::optional<StrictObject> read = read_strict_object(R"({"b":1,"a":{"x":1,"x":2},"b":3,"b":4})", 128);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->repeated_keys, (std::vector<std::string>{"b", "b"}));  // nested repeats are not reported
  EXPECT_EQ(read->object, (json{{"a", {{"x", 2}}}, {"b", 4}}));
}

}  // namespace
}  // namespace tovalen::desktop

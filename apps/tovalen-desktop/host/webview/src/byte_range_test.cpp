/*
 * Runs a table of Range headers through answer_range. The table covers each answer kind, clamping,
 * surrounding spaces, an empty file and malformed headers.
 */
#include "byte_range.h"

#include <gtest/gtest.h>

namespace tovalen::webview {
namespace {

TEST(ByteRange, OneRangeIsServedPartlyOthersWhollyOrRefused) {
  using K = RangeAnswer::Kind;
  // Each case is a header, a file size, the expected kind and, for Partial, the expected first
  // byte and count.
  struct Case {
    std::optional<std::string_view> header;
    std::uint64_t size;
    K kind;
    std::uint64_t first, length;
  } cases[] = {
      {std::nullopt, 100, K::Whole, 0, 0},
      {"bytes=0-", 100, K::Partial, 0, 100},
      {"bytes=10-19", 100, K::Partial, 10, 10},
      {"bytes=90-500", 100, K::Partial, 90, 10},  // the end is clamped to the file
      {"bytes=99-99", 100, K::Partial, 99, 1},
      {"bytes=-30", 100, K::Partial, 70, 30},
      {"bytes=-300", 100, K::Partial, 0, 100},
      {" bytes= 5 - 6 ", 100, K::Partial, 5, 2},
      {"bytes=100-", 100, K::Unsatisfiable, 0, 0},
      {"bytes=150-160", 100, K::Unsatisfiable, 0, 0},
      {"bytes=-0", 100, K::Unsatisfiable, 0, 0},
      {"bytes=0-", 0, K::Unsatisfiable, 0, 0},
      {"bytes=0-1,5-6", 100, K::Whole, 0, 0},  // several ranges: the whole file
      {"bytes=5-1", 100, K::Whole, 0, 0},
      {"items=0-1", 100, K::Whole, 0, 0},
      {"bytes=a-b", 100, K::Whole, 0, 0},
      {"bytes=-", 100, K::Whole, 0, 0},
      {"bytes=+1-2", 100, K::Whole, 0, 0},
      {"bytes=99999999999999999999-", 100, K::Whole, 0, 0},  // overflow
  };
  // "bytes=5-1" gives Whole rather than Unsatisfiable because a last before first cannot be read.
  // "bytes=150-160" can be read but starts past the end.
  for (const Case& c : cases) {
    const RangeAnswer a = answer_range(c.header, c.size);
    // value_or prints a placeholder on failure when there is no header. The Partial branch may
    // dereference because every Partial case has a header.
    EXPECT_EQ(a.kind, c.kind) << c.header.value_or("<none>");
    if (c.kind == K::Partial) {
      EXPECT_EQ(a.first, c.first) << *c.header;
      EXPECT_EQ(a.length, c.length) << *c.header;
    }
  }
}

}  // namespace
}  // namespace tovalen::webview

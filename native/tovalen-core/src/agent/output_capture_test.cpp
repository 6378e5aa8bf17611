/*
 * Checks tail_text at its limit, past it and around a split character, and checks that reading no
 * pipe gives the empty text.
 */
#include "agent/output_capture.h"

#include <gtest/gtest.h>

namespace tovalen {
namespace {

TEST(TailText, KeepsAtMostTheLimitFromACharacterBoundary) {
  struct Case {
    const char* what;
    std::string text;
    std::string expected;
  };
  const std::string zhong = "中";  // three bytes
  // Last case: 100003 bytes minus 8192 puts the cut at 91811, already on a boundary, which leaves
  // 8189 'x' and "END".
  const std::vector<Case> cases = {
      {"empty", "", ""},
      {"exactly the limit", std::string(8192, 'a'), std::string(8192, 'a')},
      {"one byte over", "b" + std::string(8192, 'a'), "…（已截断前 1 字节）\n" + std::string(8192, 'a')},
      {"the cut inside a character moves forward", zhong + std::string(8190, 'a'),
       "…（已截断前 3 字节）\n" + std::string(8190, 'a')},
      {"a long text keeps its end", std::string(100000, 'x') + "END",
       "…（已截断前 91811 字节）\n" + std::string(8189, 'x') + "END"},
  };
  for (const Case& c : cases) EXPECT_EQ(tail_text(c.text), c.expected) << c.what;
}

TEST(ReadPipeToString, NoPipeIsTheEmptyText) {
  platform::StopSignal stop;
  // A default-constructed PipeEnd stands for no pipe at all.
  EXPECT_EQ(read_pipe_to_string(platform::PipeEnd(), stop), "");
}

}  // namespace
}  // namespace tovalen

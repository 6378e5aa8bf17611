/*
 * Checks that only an exact, case-sensitive match of the first argument with one of CLI_WORDS
 * gives the console face, and that an argument with invalid UTF-8 is refused.
 */
#include "process_entry.h"

#include <gtest/gtest.h>

namespace tovalen::host {
namespace {

TEST(ProcessEntry, FirstArgumentAloneChoosesTheFaceExactly) {
  struct Case {
    std::vector<std::string> args;
    Face face;
  } cases[] = {
      {{"tovalen"}, Face::Desktop},
      {{"tovalen", "inspect", "a"}, Face::Console},
      {{"tovalen", "-V"}, Face::Console},
      {{"tovalen", "help"}, Face::Console},
      {{"tovalen", "Inspect"}, Face::Desktop},
      {{"tovalen", "INSPECT"}, Face::Desktop},
      {{"tovalen", " inspect"}, Face::Desktop},
      {{"tovalen", "inspect=1"}, Face::Desktop},
      {{"tovalen", "-x"}, Face::Desktop},
      {{"tovalen", "--json", "inspect"}, Face::Desktop},
      {{"tovalen", "a.docx", "inspect"}, Face::Desktop},
  };
  // A known word anywhere but first never counts, so {"--json", "inspect"} still gives the
  // desktop.
  for (const Case& c : cases) EXPECT_EQ(choose_face(c.args), c.face) << ::testing::PrintToString(c.args);
  // Pins the word count, so adding or removing a console word also means changing this test.
  EXPECT_EQ(CLI_WORDS.size(), 15u);
}

TEST(ProcessEntry, ArgumentsMustBeUnicode) {
  EXPECT_TRUE(arguments_are_unicode({"tovalen", "inspect", "文件.docx"}));
  EXPECT_FALSE(arguments_are_unicode({"tovalen", "inspect", "bad\xFF.docx"}));
}

}  // namespace
}  // namespace tovalen::host

#include "archive/folded_name.h"

#include <gtest/gtest.h>

namespace tovalen {
namespace {

TEST(FoldedName, NamesAFoldingFolderTakesForOneFoldAlike) {
  const std::pair<std::string, std::string> alike[] = {
      {"Readme.txt", "README.TXT"},
      {"caf\u00e9.txt", "cafe\u0301.txt"},         // one code point, or "e" and a combining accent
      {"CAF\u00c9.TXT", "cafe\u0301.txt"},         // case and form at once
      {"\u00c5ngstr\u00f6m", "A\u030angstro\u0308m"},  // Å and ö composed and decomposed
      {"\u03a3\u03bf\u03c6\u03af\u03b1", "\u03c3\u03bf\u03c6\u03b9\u0301\u03b1"},  // Greek capital sigma, tonos
      {"\u041f\u0420\u0418\u0412\u0415\u0422", "\u043f\u0440\u0438\u0432\u0435\u0442"},  // Cyrillic
      {"Stra\u00dfe", "STRASSE"},                  // full folding: ß is "ss"
      {"\u1e9e", "ss"},                            // capital sharp s
      {"\uff21", "\uff41"},                        // full-width A and a
  };
  for (const auto& [a, b] : alike) EXPECT_EQ(folded_name(a), folded_name(b)) << a << " / " << b;
}

TEST(FoldedName, OtherNamesStayApart) {
  const std::pair<std::string, std::string> apart[] = {
      {"a.txt", "b.txt"},
      {"cafe.txt", "caf\u00e9.txt"},         // an accent is not case
      {"\uff21", "A"},                        // full-width is not folded to ASCII
      {"\u62a5\u544a", "\u5831\u544a"},       // simplified and traditional Chinese
      {"a\xff", "a\xfe"},                     // not UTF-8: the bytes as they are
  };
  for (const auto& [a, b] : apart) EXPECT_NE(folded_name(a), folded_name(b)) << a << " / " << b;
  EXPECT_EQ(folded_name("A\xff"), "A\xff");
  EXPECT_EQ(folded_name(""), "");
}

TEST(FoldedName, APathFoldsEachComponent) {
  EXPECT_EQ(folded_path({"Docs", "CAF\u00c9", "A.TXT"}, 3), "docs/caf\u00e9/a.txt");
  EXPECT_EQ(folded_path({"Docs", "A.TXT"}, 1), "docs");
}

}  // namespace
}  // namespace tovalen

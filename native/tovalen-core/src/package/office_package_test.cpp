/*
 * Tests for lookup, UTF-8 reading and replacement on Packages built by hand, without any archive.
 * They fix that names match byte for byte and that the first of several equal names wins. They
 * also fix that only strict UTF-8 is accepted, and that package_set_entry keeps an entry's
 * position and directory flag.
 */
#include "package/office_package.h"

#include <gtest/gtest.h>

namespace tovalen {
namespace {

// Builds a file entry. Directory entries are written inline with their flag set to true.
PackageEntry file(std::string name, std::string data) { return {std::move(name), std::move(data), false}; }

TEST(FindPackageEntry, MatchesNamesByteForByteOnly) {
  const Package package = {
      file("Word/document.xml", "capital"),
      file("word\\document.xml", "backslash"),
      file("/word/document.xml", "leading slash"),
      {"word/", "", true},
      file("word/styles.xml", "first"),
      file("word/styles.xml", "second"),
  };
  // Case, a back slash and a leading slash each make a different name, so none of the first three
  // entries matches.
  EXPECT_EQ(find_package_entry(package, "word/document.xml"), nullptr);
  const auto missing = package_part_text(package, "word/document.xml");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().code, "missing_ooxml_part");
  EXPECT_EQ(missing.error().cls, ErrorClass::Input);
  EXPECT_EQ(missing.error().message, "缺少 OOXML 部件：word/document.xml");
  EXPECT_FALSE(missing.error().details.has_value());

  ASSERT_NE(find_package_entry(package, "word/styles.xml"), nullptr);
  EXPECT_EQ(*find_package_entry(package, "word/styles.xml"), "first");
  // A directory entry is found by name like a file, and what comes back is its empty data.
  ASSERT_NE(find_package_entry(package, "word/"), nullptr);  // directories are scanned too
  EXPECT_EQ(*find_package_entry(package, "word\\document.xml"), "backslash");
}

TEST(PackagePartText, KeepsByteOrderMarkAndRefusesOtherEncodings) {
  const Package package = {
      file("bom.xml", "\xEF\xBB\xBF<a/>"),
      file("utf16.xml", std::string("\xFF\xFE<\0a\0/\0>\0", 10)),
      file("latin1.xml", "<a>caf\xE9</a>"),
      file("surrogate.xml", "\xED\xA0\x80"),
      file("empty.xml", ""),
  };
  const auto bom = package_part_text(package, "bom.xml");
  ASSERT_TRUE(bom.ok());
  EXPECT_EQ(*bom, "\xEF\xBB\xBF<a/>");  // U+FEFF stays the first character

  // UTF-16, a lone Latin-1 byte 0xE9 and the encoded surrogate ED A0 80 all fail as internal
  // bad_encoding. The empty part is valid UTF-8 and reads as empty text.
  for (const char* name : {"utf16.xml", "latin1.xml", "surrogate.xml"}) {
    const auto text = package_part_text(package, name);
    ASSERT_FALSE(text.ok()) << name;
    EXPECT_EQ(text.error().code, "bad_encoding");
    EXPECT_EQ(text.error().cls, ErrorClass::Internal);
    EXPECT_EQ(text.error().message, std::string("部件 ") + name + " 不是合法 UTF-8");
  }
  EXPECT_EQ(package_part_text(package, "empty.xml").value(), "");
}

TEST(PackageSetEntry, ReplacesFirstMatchInPlaceOrAppends) {
  Package package = {
      file("a.xml", "a1"),
      {"dir/", "", true},
      file("a.xml", "a2"),
      file("b.xml", "b"),
  };
  package_set_entry(package, "a.xml", "new");
  // Giving data to a directory entry leaves is_dir true. The writer does not write that data.
  package_set_entry(package, "dir/", "x");  // keeps its place and its directory flag
  // The name differs in case, so a fifth entry is appended as a file.
  package_set_entry(package, "A.xml", "appended");

  ASSERT_EQ(package.size(), 5u);
  EXPECT_EQ(package[0].name, "a.xml");
  EXPECT_EQ(package[0].data, "new");
  EXPECT_TRUE(package[1].is_dir);
  EXPECT_EQ(package[1].data, "x");
  EXPECT_EQ(package[2].data, "a2");  // a later duplicate is never touched
  EXPECT_EQ(package[3].name, "b.xml");
  EXPECT_EQ(package[4].name, "A.xml");
  EXPECT_EQ(package[4].data, "appended");
  EXPECT_FALSE(package[4].is_dir);
}

}  // namespace
}  // namespace tovalen

/*
 * Checks extension parsing, lookup normalization and the registry's invariants against the fixed
 * tables.
 */
#include "inspect/format_registry.h"

#include <gtest/gtest.h>

#include <set>

namespace tovalen {
namespace {

TEST(FormatRegistry, FileExtension) {
  struct Case {
    const char* name;
    const char* ext;
  } cases[] = {
      {"Report.DOCX", "docx"}, {"a.tar.gz", "gz"}, {"README", ""}, {"trailing.", ""},
      {".bashrc", "bashrc"},   {"x.ÄBc", "Äbc"},   {"dir.v2/file", "v2/file"},
  };
  // The cases pin that the cut is made at the last dot anywhere in the string, even inside a
  // folder name, and that non-ASCII letters keep their case.
  for (const Case& c : cases) EXPECT_EQ(file_extension(c.name), c.ext) << c.name;
}

TEST(FormatRegistry, ExtensionLookup) {
  struct Case {
    const char* ext;
    const char* row;  // nullptr: no row
  } cases[] = {
      {"pptx", "pptx-outline"}, {"epub", "archive"}, {"7z", "archive-external"}, {"dxf", "cad2d"},
      {".PDF", "pdf"},          {"Pdf", "pdf"},      {"..md", "text"},           {"xml", "text"},
      {"docm", "archive"},      {"doc", nullptr},    {"xls", nullptr},           {"ppt", nullptr},
      {"exe", nullptr},         {"", nullptr},
  };
  for (const Case& c : cases) {
    const FormatSpec* spec = format_for_extension(c.ext);
    if (c.row == nullptr) {
      EXPECT_EQ(spec, nullptr) << c.ext;
    } else {
      ASSERT_NE(spec, nullptr) << c.ext;
      EXPECT_EQ(spec->id, c.row);
    }
  }
  // The legacy lookup normalizes case as well, and docx has no legacy entry.
  ASSERT_NE(legacy_format_for_extension("DOC"), nullptr);
  EXPECT_EQ(legacy_format_for_extension("xls")->reason, "旧版 .xls 是二进制格式，请先另存为 .xlsx。");
  EXPECT_EQ(legacy_format_for_extension("docx"), nullptr);
}

TEST(FormatRegistry, NoExtensionStandsInTwoRows) {
  std::set<std::string_view> seen;
  for (const FormatSpec& spec : formats()) {
    // insert(...).second is false for a repeat, so an extension listed in two rows fails here,
    // where the lookup would silently return only the first row.
    for (std::string_view ext : spec.extensions) EXPECT_TRUE(seen.insert(ext).second) << ext;
  }
  EXPECT_EQ(formats().size(), 12u);
}

}  // namespace
}  // namespace tovalen

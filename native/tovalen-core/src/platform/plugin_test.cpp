/*
 * Checks executable_directory against the test binary's own path, and load_plugin_entry against
 * the PDF reader library built beside it: one success, a repeated open, and failures that must
 * come back as an error text naming the missing file or symbol.
 */
#include "platform/plugin.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace tovalen::platform {
namespace {

namespace fs = std::filesystem;

// Test binaries are built into the same folder as `tovalen`, beside the PDF reader library.
constexpr const char* kLibrary = "libtovalen_pdf.so";
constexpr const char* kEntry = "tovalen_pdf_plugin_v1";

TEST(Plugin, ExecutableDirectoryIsTheFolderOfTheRunningBinary) {
  const auto dir = executable_directory();
  ASSERT_TRUE(dir.has_value());
  // Both sides are made canonical, so a symbolic link or a relative spelling of the same folder
  // still compares equal.
  EXPECT_EQ(fs::canonical(*dir), fs::canonical(fs::path(TOVALEN_BINARY).parent_path()));
}

TEST(Plugin, FindsTheEntryOfALibraryBesideTheExecutable) {
  const PluginEntry entry = load_plugin_entry(kLibrary, kEntry);
  EXPECT_NE(entry.address, nullptr) << entry.error;
  EXPECT_TRUE(entry.error.empty());
  // Opening again hands out the same, still valid, address.
  EXPECT_EQ(load_plugin_entry(kLibrary, kEntry).address, entry.address);
}

TEST(Plugin, FailuresAreValuesThatNameWhatIsMissing) {
  struct Case {
    std::string file;
    const char* symbol;
    std::string mentioned;
  } cases[] = {
      {"libtovalen_no_such_plugin.so", kEntry, "libtovalen_no_such_plugin.so"},
      {kLibrary, "tovalen_no_such_entry", "tovalen_no_such_entry"},
      {"../libtovalen_pdf.so", kEntry, "../libtovalen_pdf.so"},  // names only, no paths
      {fs::path(TOVALEN_BINARY).parent_path() / kLibrary, kEntry, kLibrary},
      {"", kEntry, ""},
  };
  // The cases fail at different steps: a missing file in dlopen, a missing symbol in dlsym, and a
  // name holding "/" (relative, or even the real library's absolute path) or the empty name before
  // anything is loaded. The empty "mentioned" text is found in every string, so that case checks
  // only that some error is given.
  for (const Case& c : cases) {
    const PluginEntry entry = load_plugin_entry(c.file, c.symbol);
    EXPECT_EQ(entry.address, nullptr) << c.file;
    EXPECT_FALSE(entry.error.empty()) << c.file;
    EXPECT_NE(entry.error.find(c.mentioned), std::string::npos) << entry.error;
  }
}

TEST(Plugin, NeverOpensALibraryFromTheCurrentDirectory) {
  testing::TempDir dir;
  const fs::path built = fs::path(TOVALEN_BINARY).parent_path() / kLibrary;
  // The library is copied under a name that exists only in the temporary folder, which then
  // becomes the current directory; a load that searched there would succeed and fail the test.
  fs::copy_file(built, dir / "libtovalen_cwd_only.so");
  testing::with_current_dir(dir.path(), [] {
    const PluginEntry entry = load_plugin_entry("libtovalen_cwd_only.so", kEntry);
    EXPECT_EQ(entry.address, nullptr);
    EXPECT_NE(entry.error.find("libtovalen_cwd_only.so"), std::string::npos) << entry.error;
  });
}

}  // namespace
}  // namespace tovalen::platform

// The archive subcommands through the built executable: exit codes, and the memory an
// extraction of a very large entry costs.
#include <gtest/gtest.h>

#include "archive/archive_test_support.h"
#include "lib/json_text.h"

namespace tovalen {
namespace {

namespace fs = std::filesystem;
using testing::archive_fixture;
using testing::run_program;
using testing::TempDir;

// Each case runs the built executable and checks its exit code: 0 on success, 1 on input it cannot
// read, 2 on refusal. The output must parse as JSON whose "ok" is true exactly when the exit code
// is 0.
TEST(ArchiveConsole, ExitCodesTellSuccessBadInputAndRefusal) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    int exit_code;
  } cases[] = {
      {{"archive", "list", archive_fixture("methods.zip")}, 0},
      {{"archive", "list", archive_fixture("not_a_zip.zip")}, 1},
      {{"archive", "extract", archive_fixture("methods.zip"), dir / "out"}, 0},
      {{"archive", "extract", archive_fixture("escape_parent.zip"), dir / "refused"}, 2},
      {{"archive", "extract", archive_fixture("methods.zip"), dir / "out"}, 2},  // would overwrite
      {{"archive", "extract", archive_fixture("methods.zip"), dir / "out", "--overwrite"}, 0},
      {{"archive", "extract", archive_fixture("encrypted.zip"), dir / "encrypted"}, 1},
  };
  // The cases share dir and run in order, so the second extraction to "out" finds the first one's
  // files and is refused, and the --overwrite run then succeeds.
  for (const Case& c : cases) {
    std::vector<std::string> argv{TOVALEN_BINARY};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto run = run_program(argv);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.args[1] << " " << c.args[2];
    auto env = parse_json(run.output);
    ASSERT_TRUE(env) << run.output;
    EXPECT_EQ((*env)["ok"], c.exit_code == 0) << run.output;
  }
  // A refused or failed extraction leaves no destination folder behind.
  EXPECT_FALSE(fs::exists(dir / "refused"));
  EXPECT_FALSE(fs::exists(dir / "encrypted"));
}

TEST(ArchiveConsole, AGigabyteEntryIsStreamedInBoundedMemory) {
  TempDir dir;
  const std::string big = dir / "zeros.zip";
  ASSERT_EQ(run_program({"/usr/bin/python3", archive_fixture("make_fixtures.py"), "--big-zeros", big}).exit_code, 0);
  ASSERT_LT(fs::file_size(big), 8u << 20);  // deflate turns the gigabyte into about a megabyte

  // A small extraction sets the baseline peak memory of the executable itself. Only the growth
  // over it is bounded below: 64 * 1024 KiB, which is 64 MiB.
  const auto baseline =
      run_program({TOVALEN_BINARY, "archive", "extract", archive_fixture("methods.zip"), dir / "small"});
  ASSERT_EQ(baseline.exit_code, 0);
  const auto run = run_program({TOVALEN_BINARY, "archive", "extract", big, dir / "big"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(fs::file_size(dir / "big/zeros.bin"), std::uintmax_t{1} << 30);
  // The 1 GiB output is removed as soon as its size is checked.
  fs::remove(dir / "big/zeros.bin");
  EXPECT_LT(run.max_rss_kb - baseline.max_rss_kb, 64 * 1024)
      << "peak " << run.max_rss_kb << " KiB against " << baseline.max_rss_kb << " KiB";
}

}  // namespace
}  // namespace tovalen

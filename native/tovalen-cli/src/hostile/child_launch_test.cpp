// The launcher behind run_child (child_run.h), and checks that what it reports about a child
// is about that child: its own peak memory, its signal, the time limit.
#include <gtest/gtest.h>

#include <cstring>

#include "hostile/child_run.h"

namespace tovalen::testing {
namespace {

// Runs before main in every start of the test binary; only a start made by run_child carries
// the flag, and that one never reaches the tests. glibc hands constructors the program's
// arguments.
__attribute__((constructor)) void launch_when_asked(int argc, char** argv, char**) {
  if (argc > 1 && std::strcmp(argv[1], kLaunchFlag) == 0) ::_exit(launch_and_report(argc, argv));
}

TEST(ChildLaunch, PeakMemoryIsTheChildsOwnNotItsParents) {
  // The test process holds 512 MiB, touched; the child is a small program.
  std::string held(std::size_t{512} << 20, 'x');
  TempDir dir;
  const ChildRun run = run_child({TOVALEN_BINARY, "--version"}, dir.path(), std::chrono::seconds(30));
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_GT(run.max_rss_kb, 0);
  EXPECT_LT(run.max_rss_kb, 256 * 1024) << "peak " << run.max_rss_kb << " KiB";
  EXPECT_EQ(held.back(), 'x');

  // A child that does take memory shows it.
  const ChildRun big = run_child({"/usr/bin/python3", "-c", "x = b'a' * 300000000; print(len(x))"}, dir.path(),
                                 std::chrono::seconds(60));
  EXPECT_EQ(big.out, "300000000\n");
  EXPECT_GT(big.max_rss_kb, 300 * 1000);
}

TEST(ChildLaunch, ReportsSignalsExitCodesAndTheTimeLimit) {
  TempDir dir;
  struct Case {
    std::vector<std::string> argv;
    int exit_code;
    int signal;
    bool timed_out;
  } cases[] = {
      {{"/bin/sh", "-c", "exit 3"}, 3, 0, false},
      {{"/bin/sh", "-c", "kill -SEGV $$"}, -1, SIGSEGV, false},
      {{"/bin/sh", "-c", "pwd; echo err >&2; exec sleep 30"}, -1, SIGKILL, true},
  };
  for (const Case& c : cases) {
    const ChildRun run = run_child(c.argv, dir.path(), std::chrono::seconds(1));
    EXPECT_EQ(run.exit_code, c.exit_code) << c.argv[2];
    EXPECT_EQ(run.signal, c.signal) << c.argv[2];
    EXPECT_EQ(run.timed_out, c.timed_out) << c.argv[2];
    EXPECT_LT(run.seconds, 10) << c.argv[2];
  }
  const ChildRun run = run_child({"/bin/sh", "-c", "pwd; echo err >&2"}, dir.path(), std::chrono::seconds(5));
  EXPECT_EQ(run.out, std::filesystem::canonical(dir.path()).string() + "\n");
  EXPECT_EQ(run.err, "err\n");
}

}  // namespace
}  // namespace tovalen::testing

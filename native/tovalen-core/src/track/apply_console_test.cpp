// `tovalen apply` through the built executable: exit codes and the audit copy.
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "lib/json_text.h"
#include "track/track_test_support.h"

namespace tovalen {
namespace {

using testing::file_sha256;
using testing::quoted;
using testing::read_file;
using testing::run_command;
using testing::TempDir;
using testing::track_fixture;

// Runs the built executable's apply command through a shell. It checks the exit codes, the JSON
// printed on standard output and copied to the audit file, and which files are left. exit_code_of
// gives -1 when the process did not exit normally, for example when a signal ended it, so such a
// status is never read as an exit code.
int exit_code_of(const testing::CommandRun& run) { return WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1; }

TEST(ApplyConsole, WritesTheCopyOnceAndRefusesToOverwriteIt) {
  TempDir dir;
  const std::string input = dir.write("in.docx", read_file(track_fixture("report.docx")));
  const std::string input_sha = file_sha256(input);
  const std::string command = quoted(TOVALEN_BINARY) + " apply " + quoted(input) + " " +
                              quoted(track_fixture("report.patch.json")) + " " + quoted(dir / "out.docx") +
                              " --author Reviewer --audit ";

  // Standard output is a pipe here, so the envelope is printed as JSON, and copied to the audit.
  const auto first = run_command(command + quoted(dir / "audit.json"));
  EXPECT_EQ(exit_code_of(first), 0) << first.out;
  auto audit = parse_json(read_file(dir / "audit.json"));
  ASSERT_TRUE(audit) << read_file(dir / "audit.json");
  // The printed envelope and the audit file must hold the same JSON value.
  EXPECT_EQ(*parse_json(first.out), *audit);
  EXPECT_EQ((*audit)["ok"], true);
  EXPECT_EQ((*audit)["action_id"], "document.apply-track-changes");
  EXPECT_EQ((*audit)["author"], "Reviewer");
  EXPECT_EQ((*audit)["output"]["sha256"], file_sha256(dir / "out.docx"));
  EXPECT_EQ((*audit)["applied"].size(), 5u);

  // The hash is taken before the second run, so an overwrite would show up as a changed hash.
  const std::string copy_sha = file_sha256(dir / "out.docx");
  // This is the same command without --force, and only the audit path differs, so the existing
  // out.docx must be refused.
  const auto second = run_command(command + quoted(dir / "refused.json"));
  EXPECT_EQ(exit_code_of(second), 2) << second.out;
  auto refused = parse_json(read_file(dir / "refused.json"));
  ASSERT_TRUE(refused);
  EXPECT_EQ((*refused)["ok"], false);
  EXPECT_EQ((*refused)["error"]["code"], "output_exists");
  EXPECT_EQ(file_sha256(dir / "out.docx"), copy_sha);
  // The input's bytes stay the same across both runs, whether the write was done or refused.
  EXPECT_EQ(file_sha256(input), input_sha);
}

TEST(ApplyConsole, APatchPathThatNamesAFifoIsAnArgumentError) {
  TempDir dir;
  const std::string input = dir.write("in.docx", read_file(track_fixture("report.docx")));
  const std::string patch = dir / "patch.json";
  ASSERT_EQ(::mkfifo(patch.c_str(), 0600), 0);
  // Opening a FIFO for reading waits for a writer; the run must answer at once instead.
  const auto run = run_command("{ timeout 60 " + quoted(TOVALEN_BINARY) + " apply " + quoted(input) + " " +
                               quoted(patch) + " " + quoted(dir / "out.docx") + " 2>&1; }");
  EXPECT_EQ(exit_code_of(run), 64) << run.out;
  EXPECT_EQ(run.out, "读不到 patch 文件 " + patch + "：不是普通文件（文件夹、管道、设备或套接字）\n");
  // A patch that cannot be read leaves no output file behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "out.docx"));
}

}  // namespace
}  // namespace tovalen

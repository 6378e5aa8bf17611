// Outputs through the executable: copies of a result (--out, --audit) that name an input by
// another name or through a link, or a file the call itself wrote; output paths that cannot
// name a file; archives that need one path as a file and as a folder; and runs during which the
// output's folder is swapped, again and again, with a link to the folder of the inputs.
// Whatever the run answers, no input loses a byte and no temporary file is left behind.
#include <stdio.h>

#include <atomic>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "hostile/hostile_case.h"
#include "hostile/hostile_inputs.h"
#include "hostile/zip_bytes.h"
#include "review/apply_test_support.h"

namespace tovalen::testing {
namespace {

namespace fs = std::filesystem;

// --- inputs -----------------------------------------------------------------------------------

std::string someone_elses() { return "someone else's file\n"; }

// document.inspect of the case folder's notes.md (the run starts in its "cwd" folder).
std::string inspect_notes_params() { return R"({"path": "../notes.md"})"; }

// The only entry has the archive's own name: extracted next to the archive, it is the archive.
std::string self_named_zip() { return build_zip({stored_record("self.zip", "not the archive\n")}); }

// One path wanted as a file and as a folder; the honest entry first shows that nothing at all
// is written.
std::string conflicting_zip(std::vector<std::string> names) {
  std::vector<ZipRecord> records{stored_record("first.txt", "first\n")};
  for (std::string& name : names) records.push_back(stored_record(std::move(name), "x\n"));
  return build_zip(records);
}
std::string file_then_file_inside_zip() { return conflicting_zip({"a", "a/b"}); }
std::string file_then_folder_zip() { return conflicting_zip({"a", "a/"}); }
std::string folder_then_file_zip() { return conflicting_zip({"a/", "a"}); }
std::string file_then_deep_file_zip() { return conflicting_zip({"a/b", "a/b/c/d"}); }

// review.apply's issue on the memo, made the way review.check makes it.
json memo_issue() {
  static const json made = write_issue(apply_testing::issue_on(
      apply_testing::snapshot_of(apply_testing::apply_fixture("python-docx.docx")), {"paragraph:2", "teh", "the"}));
  return made;
}

std::string memo_docx() { return read_whole(apply_testing::apply_fixture("python-docx.docx")); }

// review.apply of the memo's issue into reviewed.docx beside it (the run starts in "cwd").
std::string review_memo_params() {
  return json{{"issues", json::array({memo_issue()})},
              {"acceptedIds", json::array({memo_issue()["id"]})},
              {"input", "../memo.docx"},
              {"output", "../reviewed.docx"}}
      .dump();
}

// --- setups and checks ------------------------------------------------------------------------

std::function<void(const std::string&)> symlink_at(std::string name, std::string target) {
  return [name, target](const std::string& folder) { fs::create_symlink(target, folder + "/" + name); };
}

std::function<void(const std::string&)> hard_link_at(std::string name, std::string existing) {
  return [name, existing](const std::string& folder) {
    fs::create_hard_link(folder + "/" + existing, folder + "/" + name);
  };
}

HostileCase refusing_copy(HostileCase c) {
  c.stderr_has = "output_would_overwrite_input";
  return c;
}

// Standard input read from the case folder's `name`.
HostileCase reading_file(std::string name, HostileCase c) {
  c.standard_input = "@" + name;
  return c;
}

// The copy is a plain file holding the printed envelope.
CaseCheck copy_holds_envelope(std::string name) {
  return [name](const json& env, const std::string& folder) {
    const std::string path = folder + "/" + name;
    EXPECT_FALSE(fs::is_symlink(path));
    auto copy = parse_json(read_whole(path));
    ASSERT_TRUE(copy) << read_whole(path);
    EXPECT_EQ(*copy, env);
  };
}

// The file the call wrote is still the one its answer reports.
CaseCheck kept_as_answered(std::string name) {
  return [name](const json& env, const std::string& folder) {
    EXPECT_EQ(sha256_hex(read_whole(folder + "/" + name)), env["output"]["sha256"]) << name << " was replaced";
  };
}

// The file at `name` holds `bytes`.
CaseCheck holds(std::string name, std::string (*bytes)()) {
  return [name, bytes](const json&, const std::string& folder) { EXPECT_EQ(read_whole(folder + "/" + name), bytes()); };
}

// Some file already at `name` before the run.
std::function<void(const std::string&)> earlier_file_at(std::string name) {
  return [name](const std::string& folder) {
    fs::create_directories(fs::path(folder + "/" + name).parent_path());
    std::ofstream(folder + "/" + name) << someone_elses();
  };
}

std::string read_me() { return "read me\n"; }
std::string first_text() { return "first\n"; }

// The first entry is written; the second cannot be (a name component of 300 bytes), so the run
// fails half way with the first file on disk.
std::string fails_after_one_zip() {
  return build_zip({stored_record("first.txt", first_text()), stored_record(std::string(300, 'x'), "x\n")});
}

// A finished review of the case folder's notes.md (the run starts in its "cwd" folder), exported
// as a report to report.json beside it.
std::string export_notes_review_params() {
  const json source = {{"path", "../notes.md"}, {"extension", "md"}, {"bytes", 6}, {"sha256", std::string(64, '0')}};
  const json review = {{"schema", "tovalen.review-result"}, {"schemaVersion", 2}, {"source", source},
                       {"format", "text"}, {"requirement", "r"}, {"provider", "p"}, {"model", "m"},
                       {"checkedAt", "unix:1"}, {"batchCount", 1}, {"durationMs", 1}, {"issues", json::array()}};
  return json{{"output", "../report.json"}, {"review", review}}.dump();
}

// The fake agent program of the agent tests, installed as `claude` in w/bin, writing its target
// (the source and a line "edited"); its notes and work folders stay below w/.
void install_fake_agent(const std::string& folder) {
  for (const char* sub : {"/w/bin", "/w/state", "/w/tmp"}) fs::create_directories(folder + sub);
  fs::copy_file(fs::path(TOVALEN_SOURCE_DIR) / "native/tovalen-core/src/agent/testdata/fake_agent.sh",
                folder + "/w/bin/claude");
  fs::permissions(folder + "/w/bin/claude", fs::perms(0755));
}

std::vector<std::string> fake_agent_environment(const std::string& folder) {
  return {"PATH=" + folder + "/w/bin:/usr/bin:/bin", "TMPDIR=" + folder + "/w/tmp", "FAKE_AGENT_MODE=write",
          "FAKE_AGENT_STATE=" + folder + "/w/state"};
}

HostileCase with_fake_agent(HostileCase c) {
  c.setup = install_fake_agent;
  c.environment = fake_agent_environment;
  c.stderr_has = "output_would_overwrite_input";
  return c;
}

void agent_output_kept(const json& env, const std::string& folder) {
  EXPECT_EQ(env["outputExists"], true);
  EXPECT_EQ(read_whole(folder + "/w/o.md"), notes_md() + "edited\n");
}

// --- tables -----------------------------------------------------------------------------------

class HostileOutput : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileOutput, AnswersClearlyAndLosesNothing) { run_hostile_case(GetParam()); }

// A copy of the result is refused, on standard error, when it would land on an input by any of
// its names; the run itself answers as it would without the copy. Any other file or link at
// the copy's name is replaced as a whole, never written through.
INSTANTIATE_TEST_SUITE_P(
    ResultCopies, HostileOutput,
    ::testing::Values(
        refusing_copy(hostile_case("OutIsTheSource", {{"notes.md", notes_md}},
                                   {"inspect", "@notes.md", "--out", "@notes.md"}, {kResult})),
        with_setup(hostile_case("OutIsALinkToTheSource", {{"notes.md", notes_md}},
                                {"inspect", "@notes.md", "--out", "@copy.json"}, {kResult}),
                   symlink_at("copy.json", "notes.md"), "output_would_overwrite_input"),
        with_setup(hostile_case("OutIsAHardLinkToTheSource", {{"notes.md", notes_md}},
                                {"inspect", "@notes.md", "--out", "@copy.json"}, {kResult}),
                   hard_link_at("copy.json", "notes.md"), "output_would_overwrite_input"),
        refusing_copy(hostile_case("OutIsTheAfterFileOfADiff", {{"a.md", notes_md}, {"b.md", other_notes_md}},
                                   {"diff", "@a.md", "@b.md", "--out", "@b.md"}, {kResult})),
        refusing_copy(hostile_case("AuditIsThePatch", {{"report.docx", report_docx}, {"patch.json", report_patch}},
                                   {"apply", "@report.docx", "@patch.json", "@out.docx", "--audit", "@patch.json"},
                                   {kResult}, "out.docx")),
        // The parameters file is read by the call like any input: with a review, it holds the
        // user's request and key.
        refusing_copy(hostile_case("OutIsTheParamsFile", {{"notes.md", notes_md}, {"p.json", inspect_notes_params}},
                                   {"call", "document.inspect", "--params=@../p.json", "--out", "@p.json"}, {kResult})),
        with_setup(hostile_case("OutIsAHardLinkToTheParamsFile",
                                {{"notes.md", notes_md}, {"p.json", inspect_notes_params}},
                                {"call", "document.inspect", "--params=@../p.json", "--out", "@copy.json"}, {kResult}),
                   hard_link_at("copy.json", "p.json"), "output_would_overwrite_input"),
        with_setup(hostile_case("OutIsALinkToTheParamsFile", {{"notes.md", notes_md}, {"p.json", inspect_notes_params}},
                                {"call", "document.inspect", "--params=@../p.json", "--out", "@copy.json"}, {kResult}),
                   symlink_at("copy.json", "p.json"), "output_would_overwrite_input"),
        reading_file("p.json", refusing_copy(hostile_case("OutIsTheFileOnStandardInput",
                                                     {{"notes.md", notes_md}, {"p.json", inspect_notes_params}},
                                                     {"call", "document.inspect", "--params", "-", "--out", "@p.json"},
                                                     {kResult}))),
        refusing_copy(hostile_case("AuditIsTheInputDocument",
                                   {{"report.docx", report_docx}, {"patch.json", report_patch}},
                                   {"apply", "@report.docx", "@patch.json", "@out.docx", "--audit", "@report.docx"},
                                   {kResult}, "out.docx")),
        with_setup(hostile_case("OutIsALinkToAnotherFile", {{"notes.md", notes_md}, {"other.txt", someone_elses}},
                                {"inspect", "@notes.md", "--out", "@copy.json"}, {kResult}, "copy.json",
                                copy_holds_envelope("copy.json")),
                   symlink_at("copy.json", "other.txt")),
        with_setup(hostile_case("OutReplacesAnEarlierCopy", {{"notes.md", notes_md}},
                                {"inspect", "@notes.md", "--out", "@copy.json"}, {kResult}, "copy.json",
                                copy_holds_envelope("copy.json")),
                   [](const std::string& folder) { std::ofstream(folder + "/copy.json") << someone_elses(); })),
    case_name);

// Nor does a copy land on a file the call itself wrote, or was to write: the tracked copy, the
// reviewed copy, the report, the agent's output, an extracted file (also one written before the
// extraction failed). The written file stays as the answer reports it.
INSTANTIATE_TEST_SUITE_P(
    CopiesOfWhatTheCallWrote, HostileOutput,
    ::testing::Values(
        refusing_copy(hostile_case("ApplyOutIsTheTrackedCopy",
                                   {{"report.docx", report_docx}, {"patch.json", report_patch}},
                                   {"apply", "@report.docx", "@patch.json", "@new.docx", "--out", "@new.docx"},
                                   {kResult}, "new.docx", kept_as_answered("new.docx"))),
        refusing_copy(hostile_case("ApplyAuditIsTheTrackedCopy",
                                   {{"report.docx", report_docx}, {"patch.json", report_patch}},
                                   {"apply", "@report.docx", "@patch.json", "@new.docx", "--audit", "@new.docx"},
                                   {kResult}, "new.docx", kept_as_answered("new.docx"))),
        with_setup(hostile_case("ApplyForcedOutIsTheReplacedCopy",
                                {{"report.docx", report_docx}, {"patch.json", report_patch}},
                                {"apply", "@report.docx", "@patch.json", "@new.docx", "--force", "--out", "@new.docx"},
                                {kResult}, "new.docx", kept_as_answered("new.docx")),
                   earlier_file_at("new.docx"), "output_would_overwrite_input"),
        // Refused because new.docx exists: the copy must not replace it either.
        with_setup(hostile_case("ApplyRefusedOutIsTheExistingOutput",
                                {{"report.docx", report_docx}, {"patch.json", report_patch}},
                                {"apply", "@report.docx", "@patch.json", "@new.docx", "--out", "@new.docx"},
                                {error(2, "output_exists")}, {}, holds("new.docx", someone_elses)),
                   earlier_file_at("new.docx"), "output_would_overwrite_input"),
        refusing_copy(hostile_case("ReviewApplyOutIsTheReviewedCopy",
                                   {{"memo.docx", memo_docx}, {"p.json", review_memo_params}},
                                   {"call", "review.apply", "--params=@../p.json", "--out", "@reviewed.docx"},
                                   {kResult}, "reviewed.docx", kept_as_answered("reviewed.docx"))),
        refusing_copy(hostile_case("ReviewExportOutIsTheReport", {{"notes.md", notes_md}},
                                   {"call", "review.export", "--params", export_notes_review_params(), "--out",
                                    "@report.json"},
                                   {kResult}, "report.json", kept_as_answered("report.json"))),
        with_fake_agent(hostile_case("SendOutIsTheAgentsOutput", {{"notes.md", notes_md}},
                                     {"send", "@notes.md", "--agent", "claude", "--output", "@w/o.md", "--out",
                                      "@w/o.md"},
                                     {kResult}, "w", agent_output_kept)),
        refusing_copy(hostile_case("ExtractOutIsAnExtractedFile", {{"bundle.zip", bundle_zip}},
                                   {"archive", "extract", "@bundle.zip", "@out", "--out", "@out/readme.txt"},
                                   {kResult}, "out", holds("out/readme.txt", read_me))),
        with_setup(hostile_case("ExtractOverwriteOutIsAReplacedFile", {{"bundle.zip", bundle_zip}},
                                {"archive", "extract", "@bundle.zip", "@out", "--overwrite", "--out", "@out/readme.txt"},
                                {kResult}, "out", holds("out/readme.txt", read_me)),
                   earlier_file_at("out/readme.txt"), "output_would_overwrite_input"),
        refusing_copy(hostile_case("ExtractFailingHalfWayOutIsAWrittenFile", {{"a.zip", fails_after_one_zip}},
                                   {"archive", "extract", "@a.zip", "@out", "--out", "@out/first.txt"},
                                   {error(3, "io_error")}, "out", holds("out/first.txt", first_text))),
        // The console's own copies are no output of the call: --out and --audit may share a name.
        with_setup(hostile_case("OutAndAuditShareOneName", {{"report.docx", report_docx}, {"patch.json", report_patch}},
                                {"apply", "@report.docx", "@patch.json", "@w/new.docx", "--out", "@w/copy.json",
                                 "--audit", "@w/copy.json"},
                                {kResult}, "w", copy_holds_envelope("w/copy.json")),
                   folder_at("w"))),
    case_name);

// Paths that cannot take the output are bad input, found before anything is written.
INSTANTIATE_TEST_SUITE_P(
    OutputsThatCannotBeFiles, HostileOutput,
    ::testing::Values(
        hostile_case("ApplyOutputEndsInASlash", {{"report.docx", report_docx}, {"patch.json", report_patch}},
                     {"apply", "@report.docx", "@patch.json", "@new.docx/"}, {error(1, "invalid_output_path")}),
        with_setup(hostile_case("ApplyForcedOntoAFolder", {{"report.docx", report_docx}, {"patch.json", report_patch}},
                                {"apply", "@report.docx", "@patch.json", "@folder.docx", "--force"},
                                {error(1, "invalid_output_path")}),
                   folder_at("folder.docx")),
        hostile_case("ExtractIntoAFile", {{"bundle.zip", bundle_zip}, {"dest.txt", someone_elses}},
                     {"archive", "extract", "@bundle.zip", "@dest.txt"}, {error(1, "invalid_output_path")}),
        hostile_case("ExtractIntoAFileWithOverwrite", {{"bundle.zip", bundle_zip}, {"dest.txt", someone_elses}},
                     {"archive", "extract", "@bundle.zip", "@dest.txt", "--overwrite"},
                     {error(1, "invalid_output_path")})),
    case_name);

// An archive that wants one path as a file and as a folder cannot be extracted as it stands,
// overwrite or not: it is refused in the check pass, so not even the entry before is written.
INSTANTIATE_TEST_SUITE_P(
    FileAndFolderOfOneName, HostileOutput,
    ::testing::Values(hostile_case("FileThenAFileInsideIt", {{"a.zip", file_then_file_inside_zip}},
                                   {"archive", "extract", "@a.zip", "@out"}, {error(2, "unsafe_archive_path")}, "out",
                                   nothing_extracted),
                      hostile_case("FileThenAFileInsideIt_Overwrite", {{"a.zip", file_then_file_inside_zip}},
                                   {"archive", "extract", "@a.zip", "@out", "--overwrite"},
                                   {error(2, "unsafe_archive_path")}, "out", nothing_extracted),
                      hostile_case("FileThenAFolderOfItsName", {{"a.zip", file_then_folder_zip}},
                                   {"archive", "extract", "@a.zip", "@out"}, {error(2, "unsafe_archive_path")}, "out",
                                   nothing_extracted),
                      hostile_case("FolderThenAFileOfItsName_Overwrite", {{"a.zip", folder_then_file_zip}},
                                   {"archive", "extract", "@a.zip", "@out", "--overwrite"},
                                   {error(2, "unsafe_archive_path")}, "out", nothing_extracted),
                      hostile_case("FileThenAFileTwoFoldersBelowIt", {{"a.zip", file_then_deep_file_zip}},
                                   {"archive", "extract", "@a.zip", "@out"}, {error(2, "unsafe_archive_path")}, "out",
                                   nothing_extracted)),
    case_name);

// --- races ------------------------------------------------------------------------------------

// While the executable runs, a thread exchanges the folder "out" with the link "swap" (to
// "src", the folder of the inputs), so that any path through "out" may lead into "src" at any
// moment. Each state lasts a random time of up to kMaxDwell, so that a run meets both quick
// changes and states that last across several of its steps. Each case runs kRounds times, the
// thread swapping at most kMaxSwaps times per run.
constexpr int kRounds = 10;
constexpr long kMaxSwaps = 1'000'000;
constexpr auto kMaxDwell = std::chrono::microseconds(200);

struct RaceCase {
  std::string name;
  std::vector<InputFile> inputs;  // written below src/
  // The arguments after the executable, given the case folder ("--json" is added).
  std::function<std::vector<std::string>(const std::string& folder)> command;
};

void PrintTo(const RaceCase& c, std::ostream* os) { *os << c.name; }

class FolderSwapper {
 public:
  FolderSwapper(const std::string& folder, unsigned seed) : out_(folder + "/out"), swap_(folder + "/swap") {
    thread_ = std::thread([this, seed] {
      std::mt19937 random(seed);
      std::uniform_int_distribution<long> dwell(0, kMaxDwell.count());
      for (long n = 0; n < kMaxSwaps && !stop_.load(std::memory_order_relaxed); ++n) {
        exchange();
        std::this_thread::sleep_for(std::chrono::microseconds(dwell(random)));
      }
    });
  }
  // Stops, and puts the real folder back at "out".
  ~FolderSwapper() {
    stop_ = true;
    thread_.join();
    if (fs::is_symlink(out_)) exchange();
  }
  FolderSwapper(const FolderSwapper&) = delete;
  FolderSwapper& operator=(const FolderSwapper&) = delete;

 private:
  void exchange() { ::renameat2(AT_FDCWD, out_.c_str(), AT_FDCWD, swap_.c_str(), RENAME_EXCHANGE); }
  std::string out_;
  std::string swap_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The executable run straight from the test process (no launcher: its peak memory is not
// measured here), standard output and error captured, killed after a minute.
ChildRun run_plain(const std::vector<std::string>& argv, const std::string& cwd) {
  TempDir scratch;
  const std::string out_path = scratch / "stdout";
  const std::string err_path = scratch / "stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ChildRun run;
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
  const auto started = std::chrono::steady_clock::now();
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (!run.timed_out && std::chrono::steady_clock::now() - started > std::chrono::minutes(1)) {
      run.timed_out = true;
      ::kill(pid, SIGKILL);
    }
    ::usleep(2000);
  }
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  run.out = read_whole(out_path);
  run.err = read_whole(err_path);
  return run;
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    names.push_back(item.path().lexically_relative(folder).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void run_race_case(const RaceCase& c) {
  std::vector<std::string> input_names;
  for (const InputFile& input : c.inputs) input_names.push_back(input.name);
  std::sort(input_names.begin(), input_names.end());
  std::map<std::string, int> answers;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir dir;
    for (const InputFile& input : c.inputs) dir.write("src/" + input.name, input_bytes(input));
    fs::create_directories(dir / "out");
    fs::create_directories(dir / "cwd");
    fs::create_symlink("src", dir / "swap");
    std::vector<std::string> argv{TOVALEN_BINARY};
    for (std::string& arg : c.command(dir.path())) argv.push_back(std::move(arg));
    argv.push_back("--json");

    ChildRun run;
    {
      FolderSwapper swapper(dir.path(), static_cast<unsigned>(round));
      run = run_plain(argv, dir / "cwd");
    }
    ASSERT_FALSE(run.timed_out);
    ASSERT_EQ(run.signal, 0) << run.err.substr(0, 4000);
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err.substr(0, 4000);

    // The inputs are as they were and alone in their folder; no temporary file anywhere.
    for (const InputFile& input : c.inputs) {
      EXPECT_TRUE(read_whole(dir / ("src/" + input.name)) == input_bytes(input)) << "input changed: " << input.name;
    }
    EXPECT_EQ(names_in(dir / "src"), input_names);
    for (const std::string& name : names_in(dir.path())) {
      EXPECT_EQ(fs::path(name).filename().string().find(".tovalen-"), std::string::npos) << name << " left behind";
    }
    const json env = expect_classed_envelope(run);
    if (::testing::Test::HasFatalFailure()) return;
    ++answers[env["ok"].get<bool>() ? std::string("result") : env["error"]["code"].get<std::string>()];
  }
  std::printf("[  race    ] %-40s", c.name.c_str());
  for (const auto& [answer, count] : answers) std::printf(" %s x%d", answer.c_str(), count);
  std::printf("\n");
}

class OutputRace : public ::testing::TestWithParam<RaceCase> {};

TEST_P(OutputRace, NeverReplacesOrRemovesAnInput) { run_race_case(GetParam()); }

// The output always has the name of an input, so that through the swapped folder it is that
// input.
INSTANTIATE_TEST_SUITE_P(
    FolderSwappedWithTheInputs, OutputRace,
    ::testing::Values(
        RaceCase{"ApplyForce",
                 {{"report.docx", report_docx}, {"patch.json", report_patch}},
                 [](const std::string& f) {
                   return std::vector<std::string>{"apply", f + "/src/report.docx", f + "/src/patch.json",
                                                   f + "/out/report.docx", "--force"};
                 }},
        RaceCase{
            "ExtractOverwrite",
            {{"self.zip", self_named_zip}},
            [](const std::string& f) {
              return std::vector<std::string>{"archive", "extract", f + "/src/self.zip", f + "/out", "--overwrite"};
            }},
        RaceCase{"ReviewApply",
                 {{"memo.docx", memo_docx}},
                 [](const std::string& f) {
                   const json params{{"issues", json::array({memo_issue()})},
                                     {"acceptedIds", json::array({memo_issue()["id"]})},
                                     {"input", f + "/src/memo.docx"},
                                     {"output", f + "/out/memo.docx"}};
                   return std::vector<std::string>{"call", "review.apply", "--params", params.dump()};
                 }},
        RaceCase{"ResultCopy",
                 {{"notes.md", notes_md}},
                 [](const std::string& f) {
                   return std::vector<std::string>{"inspect", f + "/src/notes.md", "--out", f + "/out/notes.md"};
                 }},
        RaceCase{"AuditCopy",
                 {{"report.docx", report_docx}, {"patch.json", report_patch}},
                 [](const std::string& f) {
                   return std::vector<std::string>{
                       "apply",   f + "/src/report.docx", f + "/src/patch.json", f + "/out/report.docx", "--force",
                       "--audit", f + "/out/patch.json"};
                 }}),
    [](const ::testing::TestParamInfo<RaceCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tovalen::testing

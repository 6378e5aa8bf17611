// Every action that writes files leaves the files it reads exactly as they were, whether it
// succeeds or refuses: same bytes, size, modification time, inode and permission bits. Each
// call runs on a fresh bench of sources (real Office files, a PDF, zips, a text file, the
// patch, the issue records and the review they came from), and afterwards the bench may have
// gained only the output the call was allowed to write, with no temporary file left anywhere.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "action/dispatch.h"
#include "agent/agent_test_fixture.h"
#include "lib/sha256.h"
#include "package/office_package.h"
#include "review/apply_test_support.h"
#include "testing/temp_dir.h"

namespace tovalen {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

std::string source_fixture(const std::string& relative) {
  return std::string(TOVALEN_SOURCE_DIR) + "/native/tovalen-core/src/" + relative;
}

// ---------------------------------------------------------------- what the disk holds

// One file, folder or link, with everything that changes when it is written, replaced,
// truncated, re-created or has its permissions changed.
struct Node {
  char kind = '?';     // 'f' file, 'd' folder, 'l' link, '?' anything else
  std::string digest;  // a file's SHA-256, a link's text
  std::uintmax_t size = 0;
  std::int64_t mtime_ns = 0;
  ino_t inode = 0;
  mode_t mode = 0;
  bool operator==(const Node&) const = default;
};

void PrintTo(const Node& n, std::ostream* os) {
  *os << n.kind << " " << n.digest << " size " << n.size << " mtime " << n.mtime_ns << " inode " << n.inode
      << " mode " << std::oct << n.mode << std::dec;
}

using NodeTree = std::map<std::string, Node>;

Node node_of(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return {};
  Node n;
  n.inode = st.st_ino;
  n.mode = st.st_mode;
  if (S_ISLNK(st.st_mode)) {
    n.kind = 'l';
    n.digest = fs::read_symlink(path).string();
  } else if (S_ISDIR(st.st_mode)) {
    n.kind = 'd';  // a folder's own times change with every name made or removed in it
    n.inode = 0;
  } else if (S_ISREG(st.st_mode)) {
    n.kind = 'f';
    n.digest = sha256_hex(testing::read_file(path));  // through rdbuf: fast under the sanitizers
    n.size = static_cast<std::uintmax_t>(st.st_size);
    n.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  }
  return n;
}

// Everything below `root` by relative path, links not followed.
NodeTree tree_of(const std::string& root) {
  NodeTree tree;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    tree[item.path().string().substr(root.size() + 1)] = node_of(item.path());
  }
  return tree;
}

// ---------------------------------------------------------------- the bench

// The sources every call sees, in <root>/src; <root>/tmp is the temporary folder (TMPDIR) for
// the call, so that work folders are watched too. The fake agent and what it notes down live
// outside the root.
class Bench {
 public:
  // What the actions read. src/taken.docx, an earlier output, is there too.
  static constexpr const char* kSources[] = {
      "report.docx", "broken.docx", "memo.docx",  "book.xlsx",         "deck.pptx",   "scan.pdf",         "notes.txt",
      "bundle.zip",  "self_named.zip", "escape.zip", "report.patch.json", "issues.json", "memo.review.json"};

  Bench() {
    fs::create_directories(root_ / "src");
    fs::create_directories(root_ / "tmp");
    fs::create_directories(tools_ / "bin");
    fs::create_directories(tools_ / "state");
    copy("track/testdata/report.docx", "report.docx");
    copy("track/testdata/unclosed-paragraph.docx", "broken.docx");  // a document part cut short
    copy("review/testdata/apply/python-docx.docx", "memo.docx");
    copy("review/testdata/apply/openpyxl.xlsx", "book.xlsx");
    copy("review/testdata/apply/libreoffice.pptx", "deck.pptx");
    copy("review/testdata/apply/plain.pdf", "scan.pdf");
    copy("archive/testdata/self_named.zip", "self_named.zip");  // holds an entry "self_named.zip"
    copy("archive/testdata/escape_parent.zip", "escape.zip");   // holds "../evil.txt"
    copy("track/testdata/report.patch.json", "report.patch.json");
    root_.write("src/notes.txt", "Plain notes.\n\nSecond block.\n");
    root_.write("src/taken.docx", "an earlier copy");
    if (!write_package({{"readme.txt", "read me\n"}, {"data/values.csv", "a,b\n1,2\n"}}, src("bundle.zip"))) {
      ADD_FAILURE() << "cannot write bundle.zip";
    }
    write_review_records();
    env.set("TMPDIR", root_ / "tmp");
  }

  std::string root() const { return root_.path(); }
  // src/<name>; the folder itself for the empty name.
  std::string src(const std::string& name) const { return name.empty() ? root_ / "src" : root_ / ("src/" + name); }
  json read_json(const std::string& name) const { return json::parse(testing::read_file(src(name))); }

  // src/<name> as a symbolic link to `target` / as another name of src/<existing>.
  std::string link(const std::string& name, const std::string& target) const {
    fs::create_symlink(target, src(name));
    return src(name);
  }
  std::string hard_link(const std::string& name, const std::string& existing) const {
    fs::create_hard_link(src(existing), src(name));
    return src(name);
  }

  // The fake agent as `claude` only, first on PATH, acting as `mode` says.
  void install_agent(const std::string& mode) {
    testing::write_file(tools_ / "bin/claude", testing::read_file(testing::fake_agent_script()), fs::perms(0755));
    env.set("PATH", (tools_ / "bin") + ":/usr/bin:/bin");
    env.set("FAKE_AGENT_STATE", tools_ / "state");
    env.set("FAKE_AGENT_MODE", mode);
  }

  // Issue ids by what they name: "memo", "book", "deck", "pdf", "memo-unconfirmed".
  std::map<std::string, std::string> issue_id;

 private:
  void copy(const std::string& from, const std::string& name) const { fs::copy_file(source_fixture(from), src(name)); }

  // issues.json: the issues review.check would answer for the Office files and the PDF;
  // memo.review.json: the review of memo.docx they came from, naming this bench's copy.
  void write_review_records() {
    const ReviewRecords& records = review_records();
    issue_id = records.ids;
    root_.write("src/issues.json", records.issues.dump(2));
    json review = records.review;
    review["source"]["path"] = src("memo.docx");
    root_.write("src/memo.review.json", review.dump(2));
  }

  struct ReviewRecords {
    json issues = json::array();
    json review;
    std::map<std::string, std::string> ids;
  };

  // Made once from the fixtures themselves: an issue's id and hashes depend on the bytes only.
  static const ReviewRecords& review_records() {
    static const ReviewRecords made = [] {
      ReviewRecords r;
      const auto add = [&](const std::string& key, const std::string& file, const apply_testing::IssueSpec& spec) {
        const Issue issue = apply_testing::issue_on(apply_testing::snapshot_of(source_fixture(file)), spec);
        r.ids[key] = issue.id;
        r.issues.push_back(write_issue(issue));
      };
      const std::string memo = "review/testdata/apply/python-docx.docx";
      add("memo", memo, {"paragraph:2", "teh", "the"});
      add("memo-unconfirmed", memo, {"paragraph:2", "quick", "slow", {}, {}, 0.5});
      add("book", "review/testdata/apply/openpyxl.xlsx", {"sheet:1", "recieve", "receive", "C3"});
      add("deck", "review/testdata/apply/libreoffice.pptx", {"slide:1", "veiwer", "viewer"});
      const ShadowDoc pdf = apply_testing::snapshot_of(source_fixture("review/testdata/apply/plain.pdf"));
      if (!pdf.units.empty()) {
        const Unit& unit = pdf.units.front();
        add("pdf", "review/testdata/apply/plain.pdf", {unit.id, unit.text.substr(0, 4), "x", {}, 0});
      }

      ReviewResult review;
      review.schema = "tovalen.review-result";
      review.schemaVersion = 2;
      review.source = apply_testing::snapshot_of(source_fixture(memo)).source;
      review.format = "docx";
      review.requirement = "spelling";
      review.provider = "p";
      review.model = "m";
      review.checkedAt = "unix:1";
      review.batchCount = 1;
      review.issues.push_back(std::get<Issue>(read_issue(r.issues.front())));
      r.review = write_review_result(review);
      return r;
    }();
    return made;
  }

  TempDir root_;
  TempDir tools_;

 public:
  testing::ScopedEnv env;  // declared last: restored before the folders go
};

// ---------------------------------------------------------------- the property

struct Row {
  std::string name;
  std::function<json(Bench&)> params;  // may first set the bench up (links, files, agent mode)
  std::string answer;                  // "ok", or "<class>:<code>" of the refusal
  std::vector<std::string> may_write = {};  // paths below the root the call may create or change
};

bool covered(const std::string& path, const std::vector<std::string>& may_write) {
  for (const std::string& allowed : may_write) {
    if (path == allowed || path.starts_with(allowed + "/")) return true;
  }
  return false;
}

// ok true, or ok false with exactly the expected class and code.
void expect_answer(const json& env, const std::string& answer) {
  if (answer == "ok") {
    EXPECT_EQ(env["ok"], true) << env.dump().substr(0, 2000);
    return;
  }
  ASSERT_EQ(env["ok"], false) << "expected " << answer << ", got " << env.dump().substr(0, 2000);
  const json& error = env["error"];
  EXPECT_EQ(error.value("class", "") + ":" + error.value("code", ""), answer) << error.dump();
}

void run_rows(std::string_view action, const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Bench bench;
    const json params = row.params(bench);
    const NodeTree before = tree_of(bench.root());

    const json env = dispatch(action, params);

    const NodeTree after = tree_of(bench.root());
    expect_answer(env, row.answer);
    // Every source as it was, by every measure.
    std::set<std::string> sources;
    for (const char* name : Bench::kSources) {
      const std::string path = std::string("src/") + name;
      sources.insert(path);
      if (!before.contains(path) || !after.contains(path)) {
        ADD_FAILURE() << path << (before.contains(path) ? " is gone" : " was never made");
        continue;
      }
      EXPECT_EQ(after.at(path), before.at(path)) << path;
    }
    // Nothing else changed or disappeared but what the call may write...
    for (const auto& [path, node] : before) {
      if (sources.contains(path) || covered(path, row.may_write)) continue;
      const auto now = after.find(path);
      if (now == after.end()) {
        ADD_FAILURE() << path << " is gone";
      } else {
        EXPECT_EQ(now->second, node) << path;
      }
    }
    // ...nothing new appeared anywhere else, and no temporary file anywhere.
    for (const auto& [path, node] : after) {
      EXPECT_FALSE(fs::path(path).filename().string().starts_with(".tovalen-")) << path << " left behind";
      if (!before.contains(path)) {
        EXPECT_TRUE(covered(path, row.may_write)) << path << " appeared";
      }
    }
    // A success wrote what it was there for.
    if (row.answer == "ok" && !row.may_write.empty()) {
      bool wrote = false;
      for (const std::string& out : row.may_write) wrote = wrote || after.contains(out);
      EXPECT_TRUE(wrote) << "no output written";
    }
  }
}

// ---------------------------------------------------------------- the actions

TEST(SourceUntouched, ApplyTrackChanges) {
  // The stored patch (it carries the hash of report.docx), edited by `edit`, from `input` to
  // `output`, both below src/.
  struct Call {
    std::string input = "report.docx";
    std::string output = "out.docx";
    bool force = false;
    std::function<void(json&)> edit = [](json&) {};
    std::function<void(Bench&)> setup = [](Bench&) {};
  };
  const auto call = [](Call c) {
    return [c](Bench& b) {
      c.setup(b);
      json patch = b.read_json("report.patch.json");
      c.edit(patch);
      return json{{"patch", patch}, {"input", b.src(c.input)}, {"output", b.src(c.output)}, {"force", c.force}};
    };
  };
  const auto broken_part = [](json& p) {
    p = {{"version", 1}, {"changes", {{{"op", "replace_text"}, {"old", "text"}, {"new", "x"}}}}};
  };
  const std::vector<Row> rows = {
      {"a new copy beside the source", call({}), "ok", {"src/out.docx"}},
      {"a new copy in a folder made for it", call({.output = "copies/out.docx"}), "ok", {"src/copies"}},
      {"an earlier copy replaced with force", call({.output = "taken.docx", .force = true}), "ok", {"src/taken.docx"}},
      {"the source itself", call({.output = "report.docx"}), "refused:output_would_overwrite_input"},
      {"the source itself, with force", call({.output = "report.docx", .force = true}),
       "refused:output_would_overwrite_input"},
      {"the source through a folder not made yet, with force", call({.output = "new/../report.docx", .force = true}),
       "refused:output_would_overwrite_input"},
      {"a link to the source, with force",
       call({.output = "link.docx",
             .force = true,
             .setup = [](Bench& b) { b.link("link.docx", b.src("report.docx")); }}),
       "refused:output_would_overwrite_input"},
      {"a hard link to the source, with force",
       call({.output = "hard.docx", .force = true, .setup = [](Bench& b) { b.hard_link("hard.docx", "report.docx"); }}),
       "refused:output_would_overwrite_input"},
      {"the source through a link to its folder, with force",
       call({.output = "alias/report.docx", .force = true, .setup = [](Bench& b) { b.link("alias", b.src("")); }}),
       "refused:output_would_overwrite_input"},
      {"an existing output", call({.output = "taken.docx"}), "refused:output_exists"},
      {"the source's folder as the output", call({.output = ""}), "refused:output_exists"},
      // Force replaces a file, never a folder.
      {"the source's folder as the output, with force", call({.output = "", .force = true}),
       "input:invalid_output_path"},
      {"an output path ending in a separator", call({.output = "new.docx/"}), "input:invalid_output_path"},
      {"an output path ending in a separator, with force", call({.output = "new.docx/", .force = true}),
       "input:invalid_output_path"},
      // A file-system failure other than "not found" is io_error of class internal.
      {"an output inside a file", call({.output = "notes.txt/out.docx"}), "internal:io_error"},
      {"a stale hash", call({.edit = [](json& p) { p["expected_input_sha256"] = std::string(64, '0'); }}),
       "refused:stale_patch"},
      {"a malformed patch", call({.edit = [](json& p) { p["version"] = 2; }}), "input:bad_patch"},
      {"a patch that is not one", call({.edit = [](json& p) { p = "replace everything"; }}), "input:bad_json"},
      {"a text the document does not hold",
       call({.edit = [](json& p) { p["changes"][0]["old"] = "nowhere in the report"; }}),
       "refused:ambiguous_replacement"},
      {"a missing input", call({.input = "missing.docx"}), "input:file_not_found"},
      {"a workbook as the input", call({.input = "book.xlsx"}), "input:apply_format_unsupported"},
      // A document part Word could not open is refused before any folder or file is made.
      {"a document part that is broken already", call({.input = "broken.docx", .edit = broken_part}),
       "refused:unsafe_run_rewrite"},
      {"a document part that is broken already, into a folder not made yet",
       call({.input = "broken.docx", .output = "copies/out.docx", .edit = broken_part}), "refused:unsafe_run_rewrite"},
      {"a document part that is broken already, over an earlier copy with force",
       call({.input = "broken.docx", .output = "taken.docx", .force = true, .edit = broken_part}),
       "refused:unsafe_run_rewrite"},
  };
  run_rows("document.apply-track-changes", rows);
}

TEST(SourceUntouched, ArchiveExtract) {
  // `archive` below src/ extracted to `dest` below src/ (src/ itself for the empty name).
  struct Call {
    std::string archive = "bundle.zip";
    std::string dest = "out";
    bool overwrite = false;
    std::function<void(Bench&)> setup = [](Bench&) {};
  };
  const auto call = [](Call c) {
    return [c](Bench& b) {
      c.setup(b);
      return json{{"path", b.src(c.archive)}, {"dest", b.src(c.dest)}, {"overwrite", c.overwrite}};
    };
  };
  const auto folder_with_link_to_archive = [](Bench& b) {
    fs::create_directory(b.src("out"));
    b.link("out/self_named.zip", b.src("self_named.zip"));
  };
  const std::vector<Row> rows = {
      {"into a new folder", call({}), "ok", {"src/out"}},
      {"into the archive's own folder", call({.dest = ""}), "ok", {"src/readme.txt", "src/data"}},
      {"an entry named like the archive, into its folder", call({.archive = "self_named.zip", .dest = ""}),
       "refused:would_overwrite"},
      {"an entry named like the archive, into its folder with overwrite",
       call({.archive = "self_named.zip", .dest = "", .overwrite = true}), "refused:output_would_overwrite_input"},
      {"an entry's target is a hard link to the archive, with overwrite",
       call({.archive = "self_named.zip", .overwrite = true,
             .setup =
                 [](Bench& b) {
                   fs::create_directory(b.src("out"));
                   b.hard_link("out/self_named.zip", "self_named.zip");
                 }}),
       "refused:output_would_overwrite_input"},
      {"an entry's target is a link to the archive",
       call({.archive = "self_named.zip", .setup = folder_with_link_to_archive}), "refused:would_overwrite"},
      // The link is replaced as a whole, never written through.
      {"an entry's target is a link to the archive, with overwrite",
       call({.archive = "self_named.zip", .overwrite = true, .setup = folder_with_link_to_archive}), "ok",
       {"src/out"}},
      {"an existing file at a target",
       call({.setup =
                 [](Bench& b) {
                   fs::create_directory(b.src("out"));
                   testing::write_file(b.src("out/readme.txt"), "mine");
                 }}),
       "refused:would_overwrite"},
      {"a link to the sources' folder in the way, with overwrite",
       call({.overwrite = true,
             .setup =
                 [](Bench& b) {
                   fs::create_directory(b.src("out"));
                   b.link("out/data", b.src(""));
                 }}),
       "refused:unsafe_archive_path"},
      {"an entry that would land outside the destination", call({.archive = "escape.zip"}),
       "refused:unsafe_archive_path"},
      // A file where the destination folder should be is bad input, found before anything is made.
      {"the archive itself as the destination", call({.dest = "bundle.zip"}), "input:invalid_output_path"},
      {"the archive itself as the destination, with overwrite", call({.dest = "bundle.zip", .overwrite = true}),
       "input:invalid_output_path"},
      {"a link to the archive as the destination",
       call({.dest = "zip-link", .setup = [](Bench& b) { b.link("zip-link", b.src("bundle.zip")); }}),
       "input:invalid_output_path"},
      // The destination folder cannot be made: io_error, of class internal unless "not found".
      {"a destination inside a file", call({.dest = "notes.txt/out"}), "internal:io_error"},
      {"a missing archive", call({.archive = "missing.zip"}), "input:file_not_found"},
      {"a file that is not an archive",
       call({.archive = "fake.zip", .setup = [](Bench& b) { testing::write_file(b.src("fake.zip"), "not a zip"); }}),
       "input:bad_archive"},
  };
  run_rows("archive.extract", rows);
}

TEST(SourceUntouched, AgentDispatch) {
  // The fake agent in `mode` asked to turn `source` into `output`, both below src/, with the
  // source's current hash as the expected one.
  struct Call {
    std::string mode = "write";
    std::string agent = "claude";
    std::string source = "memo.docx";
    std::string output = "memo.edited.docx";
    std::function<void(json&)> edit = [](json&) {};
    std::function<void(Bench&)> setup = [](Bench&) {};
  };
  const auto call = [](Call c) {
    return [c](Bench& b) {
      b.install_agent(c.mode);
      b.env.set("FAKE_AGENT_SOURCE", b.src(c.source));
      b.env.set("FAKE_AGENT_OUTPUT", b.src(c.output));
      c.setup(b);
      json p = {{"agent", c.agent},
                {"source", b.src(c.source)},
                {"output", b.src(c.output)},
                {"timeoutSecs", 20},
                {"annotations", {{{"unitId", "paragraph:2"}, {"note", "fix the typo"}}}}};
      if (fs::exists(b.src(c.source))) p["expectedSourceSha256"] = sha256_hex(testing::read_file(b.src(c.source)));
      c.edit(p);
      return p;
    };
  };
  const std::vector<Row> rows = {
      {"the agent writes a new file", call({}), "ok", {"src/memo.edited.docx"}},
      {"the agent writes a new text file", call({.source = "notes.txt", .output = "notes.edited.txt"}), "ok",
       {"src/notes.edited.txt"}},
      {"a dry run", call({.edit = [](json& p) { p["dryRun"] = true; }}), "ok"},
      {"the agent ends without writing", call({.mode = "silent"}), "ok"},
      {"the agent fails", call({.mode = "fail3"}), "ok"},
      {"a stale hash", call({.edit = [](json& p) { p["expectedSourceSha256"] = std::string(64, '0'); }}),
       "refused:stale_shadow"},
      {"the source itself", call({.output = "memo.docx"}), "refused:output_would_overwrite_input"},
      {"the source through a folder not made yet", call({.output = "new/../memo.docx"}),
       "refused:output_would_overwrite_input"},
      {"a link to the source",
       call({.output = "link.docx", .setup = [](Bench& b) { b.link("link.docx", b.src("memo.docx")); }}),
       "refused:output_exists"},
      {"a hard link to the source",
       call({.output = "hard.docx", .setup = [](Bench& b) { b.hard_link("hard.docx", "memo.docx"); }}),
       "refused:output_exists"},
      {"a dangling link at the output",
       call({.output = "dangling.docx", .setup = [](Bench& b) { b.link("dangling.docx", b.src("nowhere.docx")); }}),
       "refused:output_exists"},
      {"an existing output", call({.output = "taken.docx"}), "refused:output_exists"},
      {"the source's folder as the output", call({.output = ""}), "refused:output_exists"},
      {"an output inside a file", call({.output = "notes.txt/out.docx"}), "input:output_parent_missing"},
      {"an output in a missing folder", call({.output = "missing/out.docx"}), "input:output_parent_missing"},
      {"a missing source", call({.source = "missing.docx"}), "input:file_not_found"},
      {"malformed annotations", call({.edit = [](json& p) { p["annotations"] = "fix it"; }}), "input:bad_annotations"},
      {"the agent changes its copy of the source", call({.mode = "writable-copy"}),
       "refused:agent_modified_input_copy"},
      {"someone else makes the output while the agent runs", call({.mode = "create-output"}), "refused:output_exists",
       {"src/memo.edited.docx"}},
      {"an agent that is not installed", call({.agent = "codex"}), "input:agent_not_installed"},
  };
  run_rows("agent.dispatch", rows);
}

TEST(SourceUntouched, ReviewApply) {
  // The stored issues (edited by `edit`) with those named in `accept` accepted, from `input` to
  // `output`, both below src/. Names are looked up in Bench::issue_id; others are passed as is.
  struct Call {
    std::vector<std::string> accept = {"memo"};
    std::string input = "memo.docx";
    std::string output = "memo.reviewed.docx";
    std::vector<std::string> confirm = {};
    std::function<void(json&, Bench&)> edit = [](json&, Bench&) {};
    std::function<void(Bench&)> setup = [](Bench&) {};
  };
  const auto call = [](Call c) {
    return [c](Bench& b) {
      c.setup(b);
      const auto ids = [&](const std::vector<std::string>& names) {
        json out = json::array();
        for (const std::string& n : names) out.push_back(b.issue_id.contains(n) ? b.issue_id.at(n) : n);
        return out;
      };
      json issues = b.read_json("issues.json");
      c.edit(issues, b);
      return json{{"issues", issues},
                  {"acceptedIds", ids(c.accept)},
                  {"confirmedIds", ids(c.confirm)},
                  {"input", b.src(c.input)},
                  {"output", b.src(c.output)}};
    };
  };
  const std::vector<Row> rows = {
      {"a corrected Word copy", call({}), "ok", {"src/memo.reviewed.docx"}},
      {"a corrected workbook", call({.accept = {"book"}, .input = "book.xlsx", .output = "book.reviewed.xlsx"}), "ok",
       {"src/book.reviewed.xlsx"}},
      {"corrected slides", call({.accept = {"deck"}, .input = "deck.pptx", .output = "deck.reviewed.pptx"}), "ok",
       {"src/deck.reviewed.pptx"}},
      {"an issue the user confirmed",
       call({.accept = {"memo", "memo-unconfirmed"}, .confirm = {"memo-unconfirmed"}}), "ok",
       {"src/memo.reviewed.docx"}},
      {"the source itself", call({.output = "memo.docx"}), "refused:output_would_overwrite_input"},
      {"a link to the source",
       call({.output = "link.docx", .setup = [](Bench& b) { b.link("link.docx", b.src("memo.docx")); }}),
       "refused:output_would_overwrite_input"},
      {"a hard link to the source",
       call({.output = "hard.docx", .setup = [](Bench& b) { b.hard_link("hard.docx", "memo.docx"); }}),
       "refused:output_would_overwrite_input"},
      {"the source through a link to its folder",
       call({.output = "alias/memo.docx", .setup = [](Bench& b) { b.link("alias", b.src("")); }}),
       "refused:output_would_overwrite_input"},
      {"an existing output", call({.output = "taken.docx"}), "refused:output_exists"},
      {"a dangling link at the output",
       call({.output = "dangling.docx", .setup = [](Bench& b) { b.link("dangling.docx", b.src("nowhere.docx")); }}),
       "refused:output_exists"},
      {"the source's folder as the output", call({.output = ""}), "refused:output_exists"},
      {"an output path ending in a separator", call({.output = "memo.reviewed.docx/"}), "input:invalid_output_path"},
      {"an output inside a file", call({.output = "notes.txt/out.docx"}), "input:output_parent_missing"},
      {"an output in a missing folder", call({.output = "missing/out.docx"}), "input:output_parent_missing"},
      {"a stale issue",
       call({.edit =
                 [](json& issues, Bench& b) {
                   for (json& i : issues) {
                     if (i["id"] == b.issue_id.at("memo")) i["location"]["sourceSha256"] = std::string(64, '0');
                   }
                 }}),
       "refused:stale_issue"},
      {"an issue of another document", call({.input = "book.xlsx", .output = "book.reviewed.xlsx"}),
       "input:stale_issue"},
      {"an unknown issue id", call({.accept = {"issue:nope"}}), "input:unknown_issue"},
      {"malformed issue records", call({.edit = [](json& issues, Bench&) { issues = {1}; }}), "input:bad_json"},
      {"nothing accepted", call({.accept = {}}), "input:no_accepted_issues"},
      {"a confirmation the issue needs is missing", call({.accept = {"memo-unconfirmed"}}),
       "refused:issue_confirmation_required"},
      {"a missing input", call({.input = "missing.docx"}), "input:file_not_found"},
      {"a PDF", call({.accept = {"pdf"}, .input = "scan.pdf", .output = "scan.reviewed.pdf"}),
       "refused:pdf_edit_unsupported"},
  };
  run_rows("review.apply", rows);
}

TEST(SourceUntouched, ReviewExport) {
  // The stored review of memo.docx (edited by `edit`) exported as `format` to `output` below src/.
  struct Call {
    std::string output = "memo.report.json";
    std::string format = "json";
    std::function<void(json&, Bench&)> edit = [](json&, Bench&) {};
    std::function<void(Bench&)> setup = [](Bench&) {};
  };
  const auto call = [](Call c) {
    return [c](Bench& b) {
      c.setup(b);
      json review = b.read_json("memo.review.json");
      c.edit(review, b);
      return json{{"output", b.src(c.output)},
                  {"format", c.format},
                  {"review", review},
                  {"records", {{{"id", b.issue_id.at("memo")}, {"decision", "accepted"}}}}};
    };
  };
  const std::vector<Row> rows = {
      {"a JSON report", call({}), "ok", {"src/memo.report.json"}},
      {"an HTML report", call({.output = "memo.report.html", .format = "html"}), "ok", {"src/memo.report.html"}},
      {"the reviewed document", call({.output = "memo.docx"}), "refused:output_would_overwrite_input"},
      {"a link to the reviewed document",
       call({.output = "link.docx", .setup = [](Bench& b) { b.link("link.docx", b.src("memo.docx")); }}),
       "refused:output_would_overwrite_input"},
      {"a hard link to the reviewed document",
       call({.output = "hard.docx", .setup = [](Bench& b) { b.hard_link("hard.docx", "memo.docx"); }}),
       "refused:output_would_overwrite_input"},
      {"the file the review was read from", call({.output = "memo.review.json"}), "refused:output_exists"},
      {"an existing file", call({.output = "taken.docx"}), "refused:output_exists"},
      // The name is taken by the link, whose target is not created.
      {"a dangling link at the output",
       call({.output = "dangling.json", .setup = [](Bench& b) { b.link("dangling.json", b.src("nowhere.json")); }}),
       "refused:output_exists"},
      {"the document's folder as the output", call({.output = ""}), "refused:output_exists"},
      {"an output path ending in a separator", call({.output = "memo.report.json/"}), "input:invalid_output_path"},
      {"an output inside a file", call({.output = "notes.txt/report.json"}), "input:output_parent_missing"},
      {"an output in a missing folder", call({.output = "missing/report.json"}), "input:output_parent_missing"},
      {"an unknown format", call({.format = "pdf"}), "input:report_format_unsupported"},
      {"a malformed review", call({.edit = [](json& r, Bench&) { r.erase("source"); }}), "input:bad_json"},
      {"the reviewed document is gone",
       call({.edit = [](json& r, Bench& b) { r["source"]["path"] = b.src("gone.docx"); }}), "input:file_not_found"},
  };
  run_rows("review.export", rows);
}

}  // namespace
}  // namespace tovalen

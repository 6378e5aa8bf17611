/*
 * Drives document.apply-track-changes from end to end, mostly through dispatch, so that parameter
 * reading, error envelopes and the audit JSON are tested along with the writer. The tests fall
 * into three groups. The first covers how parameters are read. The second covers the refusals:
 * their order, and the rule that a refused call leaves every file and name in the folder as it
 * was. The third covers the copies that are written, checked with outside readers (pandoc,
 * python-docx, unzip, xmllint) and on the bytes of document.xml. Each case copies its fixtures
 * into a fresh TempDir, so each case starts from the same files.
 */
#include "track/track_changes.h"

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <regex>

#include <gtest/gtest.h>

#include "action/dispatch.h"
#include "package/office_package.h"
#include "track/track_test_support.h"

namespace tovalen {
namespace {

namespace fs = std::filesystem;
using testing::file_sha256;
using testing::folder_names;
using testing::office_fixture;
using testing::pandoc;
using testing::quoted;
using testing::read_file;
using testing::run_command;
using testing::TempDir;
using testing::track_fixture;

// The action name that dispatch routes to the writer; it is also the one action_id a patch may
// carry.
constexpr std::string_view kApply = "document.apply-track-changes";

// The smallest patch the writer accepts: version 1 and one replace_text change, with no action_id
// or hash.
json one_change(const std::string& old_text, const std::string& new_text) {
  return json{{"version", 1}, {"changes", json::array({{{"op", "replace_text"}, {"old", old_text}, {"new", new_text}}})}};
}

json patch_file(const std::string& name) { return json::parse(read_file(track_fixture(name))); }

// Returns the path of the copy. fs::copy_file throws when the target exists, so each name is
// copied only once per folder.
std::string copy_in(const TempDir& dir, const std::string& fixture_path, const std::string& as) {
  const std::string to = dir / as;
  fs::copy_file(fixture_path, to);
  return to;
}

// ---------------------------------------------------------------- parameters

TEST(ApplyTrackChanges, ReadsItsParametersInOrder) {
  // The input is only needed for the cases that get past the patch, and for the two calls at the
  // end.
  TempDir dir;
  const std::string input = copy_in(dir, track_fixture("no-settings.docx"), "in.docx");
  const json patch = one_change("Only text", "Just text");
  struct Case {
    json params;
    const char* code;
    const char* message;
  } cases[] = {
      {json::object(), "missing_param", "缺少参数 patch"},
      {nullptr, "missing_param", "缺少参数 patch"},
      {{{"input", input}, {"output", dir / "o.docx"}}, "missing_param", "缺少参数 patch"},
      // A patch that cannot be read is reported before a missing input.
      {{{"patch", nullptr}}, "bad_json", nullptr},
      {{{"patch", patch.dump()}}, "bad_json", nullptr},
      {{{"patch", patch}}, "missing_param", "缺少字符串参数 input"},
      {{{"patch", patch}, {"input", 5}, {"output", "x"}}, "missing_param", "缺少字符串参数 input"},
      {{{"patch", patch}, {"input", input}}, "missing_param", "缺少字符串参数 output"},
  };
  for (const Case& c : cases) {
    // Every case must fail with an input-class error. The message is compared only where the case
    // gives one.
    const json env = dispatch(kApply, c.params);
    EXPECT_EQ(env["ok"], false) << c.params.dump();
    EXPECT_EQ(env["error"]["code"], c.code) << c.params.dump();
    EXPECT_EQ(env["error"]["class"], "input");
    if (c.message != nullptr) {
      EXPECT_EQ(env["error"]["message"], c.message);
    }
  }

  // An author that is not a text is the default one; only the JSON value true forces.
  fs::copy_file(input, dir / "taken.docx");
  // The JSON string "true" is not the value true, so the taken output is refused as if force were
  // off.
  const json forced_by_text = dispatch(
      kApply, {{"patch", patch}, {"input", input}, {"output", dir / "taken.docx"}, {"force", "true"}});
  EXPECT_EQ(forced_by_text["error"]["code"], "output_exists");
  // The author 7 is not a string, so the ApplyOptions default is used, and the call succeeds.
  const json env = dispatch(kApply, {{"patch", patch}, {"input", input}, {"output", dir / "o.docx"}, {"author", 7}});
  ASSERT_EQ(env["ok"], true) << env.dump();
  EXPECT_EQ(env["author"], "AI Tovalen");
}

// ---------------------------------------------------------------- refusals

// Each case runs in a fresh folder holding in.docx (the edge-runs fixture) and taken.docx.
struct PatchRefusal {
  // Shown by SCOPED_TRACE so that a failure names its case.
  std::string what;
  // Built inside the case's folder, so paths and any extra files (such as in.docm) belong to that
  // folder.
  std::function<json(const TempDir&)> params;
  const char* code;
  ErrorClass cls;
  std::function<std::string(const TempDir&)> message;  // empty: not checked
  std::function<json(const TempDir&)> details;         // empty: not checked
};

// The output is named relative to the folder. Force is off unless the case asks for it.
json edge_params(const TempDir& dir, json patch, const std::string& output = "out.docx", bool force = false) {
  return json{{"patch", std::move(patch)}, {"input", dir / "in.docx"}, {"output", dir / output}, {"force", force}};
}

// The patch is taken by value, so the shared `good` patch is never changed for later cases.
json with_patch_field(json patch, const std::string& key, json value) {
  patch[key] = std::move(value);
  return patch;
}

TEST(ApplyTrackChanges, RefusesInTheOrderOfItsChecksAndLeavesEverythingAsItWas) {
  // The message shared by every same-file case; the output's path does not appear in it.
  const std::string kSameFile = "安全限制：输出路径不能等于输入路径。请保留原件并指定新文件。";
  const json good = patch_file("edge-runs.patch.json");
  // Every same-file case passes force = true, to show that force never allows writing over the
  // input.
  const auto same_file = [&](const std::string& output) {
    return PatchRefusal{"output " + output,
                   [output, good](const TempDir& d) { return edge_params(d, good, output, true); },
                   "output_would_overwrite_input", ErrorClass::Refused,
                   [kSameFile](const TempDir&) { return kSameFile; }, {}};
  };
  // Cases are listed in the order of the writer's checks. Several carry a second fault that a
  // later check would find, to show that the earlier one is reported. Examples are "existing
  // output" with version 2, "version" with empty changes, and "stale hash" with an old text that
  // appears nowhere.
  const std::vector<PatchRefusal> cases = {
      {"missing input",
       [&](const TempDir& d) { return json{{"patch", good}, {"input", d / "nothing.docx"}, {"output", d / "o.docx"}}; },
       "file_not_found", ErrorClass::Input, {}, [](const TempDir& d) { return json{{"path", d / "nothing.docx"}}; }},
      {"macro document",
       [&](const TempDir& d) {
         // The copy is made inside params, so it is part of the folder's before-state.
         fs::copy_file(d / "in.docx", d / "in.docm");
         return json{{"patch", good}, {"input", d / "in.docm"}, {"output", d / "o.docx"}};
       },
       "apply_format_unsupported", ErrorClass::Input,
       [](const TempDir&) { return "apply 当前只支持 .docx —— 只有 Word 有原生 Track Changes 能承载修订痕迹。"; },
       [](const TempDir& d) { return json{{"input", d / "in.docm"}}; }},
      {"a name that is all extension",
       [&](const TempDir& d) {
         // ".docx" has its only dot at position 0, so it has no extension at all.
         fs::copy_file(d / "in.docx", d / ".docx");
         return json{{"patch", good}, {"input", d / ".docx"}, {"output", d / "o.docx"}};
       },
       "apply_format_unsupported", ErrorClass::Input, {}, {}},
      // The output is the input, by every name, even with force; checked before the patch.
      same_file("in.docx"),
      same_file(".//in.docx"),
      same_file("sub/../in.docx"),
      same_file("missing/../in.docx"),
      same_file("hard-link.docx"),
      same_file("sym-link.docx"),
      {"same file is checked before the patch values",
       [&](const TempDir& d) { return edge_params(d, with_patch_field(good, "version", 2), "in.docx"); },
       "output_would_overwrite_input", ErrorClass::Refused, {},
       [](const TempDir& d) { return json{{"path", d / "in.docx"}}; }},
      {"existing output",
       [&](const TempDir& d) { return edge_params(d, with_patch_field(good, "version", 2), "taken.docx"); },
       "output_exists", ErrorClass::Refused,
       [](const TempDir& d) { return "输出文件已存在：" + d / "taken.docx" + "。确认要覆盖这个输出副本请加 --force。"; },
       [](const TempDir& d) { return json{{"output", d / "taken.docx"}}; }},
      {"version",
       [&](const TempDir& d) {
         // With version 2 and no changes, the version error comes first, and its details carry the
         // value.
         return edge_params(d, with_patch_field(with_patch_field(good, "version", 2), "changes", json::array()));
       },
       "bad_patch", ErrorClass::Input, [](const TempDir&) { return "patch 的 version 必须是 1"; },
       [](const TempDir&) { return json{{"version", 2}}; }},
      {"action id",
       [&](const TempDir& d) { return edge_params(d, with_patch_field(good, "action_id", "document.inspect")); },
       "bad_patch", ErrorClass::Input,
       [](const TempDir&) { return "patch 的 action_id 必须是 document.apply-track-changes"; },
       [](const TempDir&) { return json{{"action_id", "document.inspect"}}; }},
      {"no changes",
       [&](const TempDir& d) { return edge_params(d, with_patch_field(good, "changes", json::array())); },
       "bad_patch", ErrorClass::Input, [](const TempDir&) { return "patch 的 changes 不能为空"; },
       [](const TempDir&) { return json(); }},
      {"op of the second change",
       [&](const TempDir& d) {
         json patch = good;
         // changes[2] is also broken here, but changes[1] is reported because the changes are
         // checked by index.
         patch["changes"][1]["op"] = "delete";
         patch["changes"][2]["old"] = "";
         return edge_params(d, patch);
       },
       "bad_patch", ErrorClass::Input, [](const TempDir&) { return "changes[1] 只支持 op=replace_text，收到 delete"; }, {}},
      {"empty old",
       [&](const TempDir& d) {
         json patch = good;
         patch["changes"][2]["old"] = "";
         return edge_params(d, patch);
       },
       "bad_patch", ErrorClass::Input, [](const TempDir&) { return "changes[2] 的 old 不能为空"; }, {}},
      {"stale hash, before any change is looked at",
       [&](const TempDir& d) {
         // A hash that is not the input's, together with an old text that would fail later, shows
         // that the hash is compared before any change is applied.
         json patch = with_patch_field(good, "expected_input_sha256", std::string(64, '0'));
         patch["changes"][0]["old"] = "nowhere";
         return edge_params(d, patch);
       },
       "stale_patch", ErrorClass::Refused,
       [](const TempDir&) {
         return "原文件在出 patch 之后已被改动，拒绝把陈旧 patch 写进新副本。请重新 inspect 再出 patch。";
       },
       [](const TempDir& d) {
         return json{{"expected_input_sha256", std::string(64, '0')}, {"actual_input_sha256", file_sha256(d / "in.docx")}};
       }},
      {"the right hash in upper case",
       [&](const TempDir& d) {
         std::string upper = file_sha256(d / "in.docx");
         // The right hash, but upper-cased, is still refused, because the comparison is by exact
         // text.
         for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         return edge_params(d, with_patch_field(good, "expected_input_sha256", upper));
       },
       "stale_patch", ErrorClass::Refused, {}, {}},
      {"a text that occurs twice",
       [&](const TempDir& d) { return edge_params(d, one_change("twice", "x")); }, "ambiguous_replacement",
       ErrorClass::Refused,
       [](const TempDir&) { return "替换项「twice」必须在一个 Word 文本节点中唯一出现；实际匹配 2 次。请把 patch 写得更精确。"; },
       [](const TempDir&) { return json{{"change_index", 0}, {"matches", 2}, {"old", "twice"}}; }},
      {"part of a longer node", [&](const TempDir& d) { return edge_params(d, one_change("text node", "x")); },
       "ambiguous_replacement", ErrorClass::Refused, {}, {}},
      {"two text nodes in a run that cannot be split",
       [&](const TempDir& d) { return edge_params(d, one_change("first self", "x")); }, "multi_text_run",
       ErrorClass::Refused, {}, [](const TempDir&) { return json{{"change_index", 0}, {"old", "first self"}}; }},
      {"a self-closing run reaching into the next paragraph",
       [&](const TempDir& d) {
         // The input is another fixture in the same folder. The edge-runs patch is not used for
         // it.
         return json{{"patch", one_change("after", "x")}, {"input", d / "self-closing-run.docx"}, {"output", d / "o.docx"}};
       },
       "unsafe_run_rewrite", ErrorClass::Refused, {},
       [](const TempDir&) { return json{{"change_index", 0}, {"old", "after"}}; }},
      {"a run holding runs of its own",
       [&](const TempDir& d) {
         return json{{"patch", one_change("zi", "x")}, {"input", d / "ruby.docx"}, {"output", d / "o.docx"}};
       },
       "unsafe_run_rewrite", ErrorClass::Refused, {}, {}},
      {"a document part that is broken already",
       [&](const TempDir& d) {
         return json{{"patch", one_change("text", "x")}, {"input", d / "unclosed-paragraph.docx"}, {"output", d / "o.docx"}};
       },
       "unsafe_run_rewrite", ErrorClass::Refused, {},
       [](const TempDir&) { return json{{"part", "word/document.xml"}}; }},
      {"no revision id left",
       [&](const TempDir& d) {
         return json{{"patch", one_change("text", "x")}, {"input", d / "max-revision-id.docx"}, {"output", d / "o.docx"}};
       },
       "revision_ids_exhausted", ErrorClass::Refused, {}, [](const TempDir&) { return json{{"change_index", 0}}; }},
      {"not a zip",
       [&](const TempDir& d) {
         return json{{"patch", good}, {"input", d / "not-a-zip.docx"}, {"output", d / "o.docx"}};
       },
       "bad_archive", ErrorClass::Input, {}, {}},
      {"no document part",
       [&](const TempDir& d) {
         return json{{"patch", good}, {"input", d / "missing-document.docx"}, {"output", d / "o.docx"}};
       },
       "missing_ooxml_part", ErrorClass::Input, [](const TempDir&) { return "缺少 OOXML 部件：word/document.xml"; }, {}},
  };

  // Each case gets the full set of fixtures, the sub folder that "sub/../in.docx" passes through,
  // and both kinds of link to in.docx. No "missing" folder is made, so "missing/../in.docx" cannot
  // be canonicalised.
  for (const PatchRefusal& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    copy_in(dir, track_fixture("edge-runs.docx"), "in.docx");
    for (const char* name : {"self-closing-run.docx", "ruby.docx", "unclosed-paragraph.docx", "max-revision-id.docx"}) {
      copy_in(dir, track_fixture(name), name);
    }
    copy_in(dir, office_fixture("not-a-zip.docx"), "not-a-zip.docx");
    copy_in(dir, office_fixture("missing-document.docx"), "missing-document.docx");
    fs::create_directory(dir / "sub");
    fs::create_hard_link(dir / "in.docx", dir / "hard-link.docx");
    fs::create_symlink(dir / "in.docx", dir / "sym-link.docx");
    const std::string taken = dir.write("taken.docx", "an earlier copy");
    // The params are built before the snapshot, so any file a case creates for itself is part of
    // "before".
    const json params = c.params(dir);

    const auto names_before = folder_names(dir.path());
    std::map<std::string, std::string> hashes_before;
    // is_regular_file follows links, so sym-link.docx is hashed as the content of in.docx.
    for (const auto& name : names_before) {
      if (fs::is_regular_file(dir / name)) hashes_before[name] = file_sha256(dir / name);
    }

    const json env = dispatch(kApply, params);
    ASSERT_EQ(env["ok"], false) << env.dump();
    const json& error = env["error"];
    EXPECT_EQ(error["code"], c.code) << error.dump();
    EXPECT_EQ(error["class"], error_class_name(c.cls));
    if (c.message) {
      EXPECT_EQ(error["message"], c.message(dir));
    }
    if (c.details) {
      const json expected = c.details(dir);
      // A null expectation means the error must carry no details key at all.
      if (expected.is_null()) {
        EXPECT_FALSE(error.contains("details")) << error.dump();
      } else {
        EXPECT_EQ(error["details"], expected);
      }
    }
    // Nothing was written, created or left behind, and every file is as it was.
    EXPECT_EQ(folder_names(dir.path()), names_before);
    // The output checks must not create the folders that an output path passes through.
    EXPECT_FALSE(fs::exists(dir / "missing"));
    for (const auto& [name, sha] : hashes_before) EXPECT_EQ(file_sha256(dir / name), sha) << name;
  }
}

// ---------------------------------------------------------------- written copies

struct Success {
  // Copied from the track fixtures under input_as.
  const char* fixture;
  const char* input_as;  // the name the input is given in the test folder
  json patch;
  const char* accepted;  // the same document with the replacements made by hand
  // One past the largest w:id in the fixture.
  std::uint32_t first_id;
  bool settings_get_tracking;  // false: the settings part, if any, is copied unchanged
};

// Reads one part straight out of the archive through unzip, not through the package reader under
// test.
std::string unzip_part(const std::string& docx, const std::string& part) {
  return run_command("unzip -p " + quoted(docx) + " " + quoted(part)).out;
}

TEST(ApplyTrackChanges, WordReadersSeeTheReplacementsAsTrackedRevisions) {
  const Success cases[] = {
      {"report.docx", "report.docx", patch_file("report.patch.json"), "report.accepted.docx", 1, true},
      {"edge-runs.docx", "edge.DOCX", patch_file("edge-runs.patch.json"), "edge-runs.accepted.docx", 42, false},
      {"run-shapes.docx", "run-shapes.docx", patch_file("run-shapes.patch.json"), "run-shapes.accepted.docx", 1, true},
      // Quotes stored literally, and runs whose properties hold a tracked formatting change.
      {"quotes.docx", "quotes.docx", patch_file("quotes.patch.json"), "quotes.accepted.docx", 9, true},
  };
  for (const Success& c : cases) {
    SCOPED_TRACE(c.fixture);
    TempDir dir;
    // "edge.DOCX" shows that the extension test ignores case.
    const std::string input = copy_in(dir, track_fixture(c.fixture), c.input_as);
    const std::string input_sha = file_sha256(input);
    // The copy folder does not exist yet; write_copy creates the folders that are missing.
    const std::string output = dir / "copy/out.docx";  // the folder is made
    // The "&" in the author must be escaped in the XML; pandoc reads it back as it was given.
    const json env = dispatch(kApply, {{"patch", c.patch}, {"input", input}, {"output", output}, {"author", "R&D Team"}});
    ASSERT_EQ(env["ok"], true) << env.dump();

    // The audit.
    EXPECT_EQ(env["input"], (json{{"path", input}, {"sha256", input_sha}}));
    // The hash in the audit is that of the file as it is on disk, not that of the bytes in memory.
    EXPECT_EQ(env["output"], (json{{"path", output}, {"sha256", file_sha256(output)}}));
    EXPECT_EQ(env["author"], "R&D Team");
    EXPECT_EQ(env["rollback"], "删除输出文件即可回到原件；原输入文件未被修改。");
    const std::string created_at = env["createdAt"];
    EXPECT_TRUE(std::regex_match(created_at, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)"))) << created_at;
    const json& changes = c.patch["changes"];
    ASSERT_EQ(env["applied"].size(), changes.size());
    for (std::size_t i = 0; i < changes.size(); ++i) {
      const json& applied = env["applied"][i];
      EXPECT_EQ(applied["index"], i);
      EXPECT_EQ(applied["op"], "replace_text");
      EXPECT_EQ(applied["old"], changes[i]["old"]);
      EXPECT_EQ(applied["new"], changes[i]["new"]);
      // A change with no reason gives null in the audit.
      EXPECT_EQ(applied["reason"], changes[i].value("reason", json()));
      // The revision ids count up by one from first_id, in patch order.
      EXPECT_EQ(applied["revisionId"], c.first_id + i);
    }
    EXPECT_EQ(file_sha256(input), input_sha);

    // Real readers: accepted, the hand-made document; rejected, the original.
    const auto accepted = pandoc(output, "accept");
    ASSERT_EQ(accepted.status, 0);
    EXPECT_EQ(accepted.out, pandoc(track_fixture(c.accepted), "accept").out);
    const auto rejected = pandoc(output, "reject");
    EXPECT_EQ(rejected.out, pandoc(input, "accept").out);
    EXPECT_NE(accepted.out, rejected.out);
    // Every pair as a deletion and an insertion with the author and the date (blanks dropped).
    std::string all = pandoc(output, "all", "native").out;
    // Whitespace is removed so that the layout of pandoc's native output does not matter; this is
    // also why the author appears as "R&DTeam".
    std::erase_if(all, [](char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; });
    const std::string marks = R"([("author","R&DTeam"),("date",")" + created_at + "\")]";
    for (const std::string kind : {"insertion", "deletion"}) {
      std::size_t count = 0;
      // ++at steps past each match, so each mark is counted once. Each change must give exactly
      // one insertion and one deletion carrying this author and date.
      for (std::size_t at = 0; (at = all.find("[\"" + kind + "\"]," + marks, at)) != std::string::npos; ++at) ++count;
      EXPECT_EQ(count, changes.size()) << kind << "\n" << all;
    }
    // The archive must pass unzip's own test, and document.xml must be well-formed for xmllint.
    EXPECT_EQ(run_command("unzip -tq " + quoted(output)).status, 0);
    EXPECT_EQ(run_command("unzip -p " + quoted(output) + " word/document.xml | xmllint --noout -").status, 0);

    // Every part but the two rewritten ones is carried over as it was, in the same order.
    auto before = read_package_entries(input);
    auto after = read_package_entries(output);
    ASSERT_TRUE(before && after);
    ASSERT_EQ(before->size(), after->size());
    for (std::size_t i = 0; i < before->size(); ++i) {
      const PackageEntry& b = (*before)[i];
      const PackageEntry& a = (*after)[i];
      EXPECT_EQ(a.name, b.name);
      if (b.name == "word/document.xml") continue;
      // The expected settings put the element before the closing tag, as turn_on_tracking does
      // when the part has one closing tag.
      if (b.name == "word/settings.xml" && c.settings_get_tracking) {
        std::string expected = b.data;
        expected.replace(expected.find("</w:settings>"), 0, "<w:trackRevisions/>");
        EXPECT_EQ(a.data, expected);
        continue;
      }
      EXPECT_EQ(a.data, b.data) << b.name;
    }
  }
}

// python-docx reads the runs standing directly in a paragraph, not those inside w:del or
// w:ins: what it reads of the copy is what the changes left outside them. Every tab, break,
// carriage return and hyphen stays there, in its place; only the replaced texts are gone.
TEST(ApplyTrackChanges, ElementsBesideAReplacedTextStayOutsideTheChange) {
  TempDir dir;
  const std::string input = copy_in(dir, track_fixture("run-shapes.docx"), "in.docx");
  const std::string output = dir / "out.docx";
  const json env = dispatch(kApply, {{"patch", patch_file("run-shapes.patch.json")}, {"input", input}, {"output", output}});
  ASSERT_EQ(env["ok"], true) << env.dump();
  // Runs the system python3 with python-docx; the test fails if that cannot run.
  const auto read = run_command("/usr/bin/python3 -c 'import docx, json, sys; "
                                "print(json.dumps([p.text for p in docx.Document(sys.argv[1]).paragraphs]))' " +
                                quoted(output));
  ASSERT_EQ(read.status, 0) << read.out;
  // Each entry is one paragraph's text as python-docx reads it, outside every w:del and w:ins.
  EXPECT_EQ(json::parse(read.out), json({"Intro \t", "\n", "\n", "well", "enation", "", "\t\t"}));
}

TEST(ApplyTrackChanges, BothHalvesKeepTheRunPropertiesAndTheTextNodeAttributes) {
  TempDir dir;
  const std::string input = copy_in(dir, track_fixture("edge-runs.docx"), "in.docx");
  // A fixed time, so the stamp is known: 2024-05-06 at 07:00 UTC. The empty options give the
  // default author.
  auto audit = apply_track_changes_at(input, *read_patch(patch_file("edge-runs.patch.json")), dir / "out.docx", {},
                                      std::chrono::sys_days{std::chrono::year{2024} / 5 / 6} + std::chrono::hours(7));
  ASSERT_TRUE(audit) << audit.error().message;
  EXPECT_EQ(audit->createdAt, "2024-05-06T07:00:00Z");
  EXPECT_EQ(audit->author, "AI Tovalen");
  const std::string document = unzip_part(dir / "out.docx", "word/document.xml");
  const std::string props = R"(<w:r><w:rPr><w:b/><w:rFonts w:ascii="Arial"/></w:rPr>)";
  const std::string marks = R"( w:id="42" w:author="AI Tovalen" w:date="2024-05-06T07:00:00Z")";
  // Both halves copy the run's properties and the text node's xml:space attribute. The old text
  // goes into w:delText and the new text into w:t, and one id is shared by the pair.
  EXPECT_NE(document.find("<w:del" + marks + ">" + props + R"(<w:delText xml:space="preserve"> keep spaces </w:delText></w:r></w:del>)" +
                          "<w:ins" + marks + ">" + props + R"(<w:t xml:space="preserve"> kept spaces </w:t></w:r></w:ins>)"),
            std::string::npos)
      << document;
  // The deleted half keeps the old text as stored in the fixture, entity included.
  EXPECT_NE(document.find("<w:delText>can&apos;t stop</w:delText>"), std::string::npos);
  // The new text is escaped when it is written.
  EXPECT_NE(document.find("<w:t>Marked &lt;text&gt;</w:t>"), std::string::npos);
  // 46 is 42 + 4: the fifth change's id, since ids count up from 42 by one per change.
  EXPECT_NE(document.find(R"(w:id="46")"), std::string::npos);
}

// lxml, like Word, stores quotes literally: the deleted halves keep the text as it was stored,
// the inserted halves hold the new text escaped, and a run's properties holding a tracked
// formatting change stay whole in every run written in its place.
TEST(ApplyTrackChanges, QuotesStoredLiterallyAndFormattingChangesAreRewritten) {
  TempDir dir;
  const std::string input = copy_in(dir, track_fixture("quotes.docx"), "in.docx");
  // The zero time point is the epoch, so the date is 1970-01-01T00:00:00Z.
  auto audit = apply_track_changes_at(input, *read_patch(patch_file("quotes.patch.json")), dir / "out.docx",
                                      {.author = "A"}, std::chrono::system_clock::time_point{});
  ASSERT_TRUE(audit) << audit.error().message;
  const std::string document = unzip_part(dir / "out.docx", "word/document.xml");
  const auto marks = [](int id) {
    return R"( w:id=")" + std::to_string(id) + R"(" w:author="A" w:date="1970-01-01T00:00:00Z")";
  };
  // The rPrChange's w:id 8 is the largest id in the fixture, which is why the first new id is 9.
  const std::string props =
      R"(<w:rPr><w:b/><w:rPrChange w:id="8" w:author="Earlier Editor" w:date="2024-01-02T03:04:05Z">)"
      "<w:rPr><w:i/></w:rPr></w:rPrChange></w:rPr>";
  // In the third fragment, the tab stays in a run of its own, outside the revision, with the same
  // properties as the runs that replace the text.
  for (const std::string& expected : {
           "<w:del" + marks(9) + "><w:r><w:delText>n'a pas</w:delText></w:r></w:del><w:ins" + marks(9) +
               "><w:r><w:t>n&apos;a plus</w:t></w:r></w:ins>",
           "<w:del" + marks(10) + R"(><w:r><w:delText>say "hi"</w:delText></w:r></w:del><w:ins)" + marks(10) +
               "><w:r><w:t>say &apos;bye&apos; &amp; &quot;go&quot;</w:t></w:r></w:ins>",
           "<w:r>" + props + "<w:tab/></w:r><w:del" + marks(14) + "><w:r>" + props +
               "<w:delText>It's bold now</w:delText></w:r></w:del><w:ins" + marks(14) + "><w:r>" + props +
               "<w:t>It isn&apos;t</w:t></w:r></w:ins>",
       }) {
    EXPECT_NE(document.find(expected), std::string::npos) << expected << "\n" << document;
  }
}

TEST(ApplyTrackChanges, SettingsGetTrackingOnlyWhereItIsNotDecidedYet) {
  struct Case {
    const char* fixture;
    std::optional<std::string> settings;  // expected part in the copy; none: no part at all
  } cases[] = {
      {"no-settings.docx", std::nullopt},
      {"plain-settings.docx",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:settings "
       "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:zoom w:percent=\"100\"/>"
       "<w:trackRevisions/></w:settings>"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string input = copy_in(dir, track_fixture(c.fixture), "in.docx");
    // Neither fixture has a w:id, so the first revision id is 1.
    const json env = dispatch(kApply, {{"patch", one_change("Only text", "Just text")}, {"input", input}, {"output", dir / "o.docx"}});
    ASSERT_EQ(env["ok"], true) << env.dump();
    EXPECT_EQ(env["applied"][0]["revisionId"], 1);
    auto copy = read_package_entries(dir / "o.docx");
    ASSERT_TRUE(copy);
    const std::string* settings = find_package_entry(*copy, "word/settings.xml");
    ASSERT_EQ(settings != nullptr, c.settings.has_value()) << c.fixture;
    if (settings) {
      // The element is appended once, just before the closing tag, and the rest of the part is
      // kept byte for byte.
      EXPECT_EQ(*settings, *c.settings);
    }
  }
}

// A change whose old text is an earlier change's new text wraps the inserted run in a pair of
// its own, nested in the first insertion: Word's form of an insertion deleted again. (pandoc
// reads only the outer pair of such nesting, so this case is checked on the bytes.)
TEST(ApplyTrackChanges, AChainedChangeWrapsTheInsertedRunAgain) {
  TempDir dir;
  const std::string input = copy_in(dir, track_fixture("no-settings.docx"), "in.docx");
  json patch = one_change("Only text", "Just text");
  // The second change's old text is the first change's new text, so it can be found only after the
  // first change is applied.
  patch["changes"].push_back({{"op", "replace_text"}, {"old", "Just text"}, {"new", "Merely text"}});
  auto audit = apply_track_changes_at(input, *read_patch(patch), dir / "out.docx", {.author = "A"},
                                      std::chrono::system_clock::time_point{});
  ASSERT_TRUE(audit) << audit.error().message;
  // The two pairs get ids 1 and 2, in patch order, with the same author and date.
  const std::string marks1 = R"( w:id="1" w:author="A" w:date="1970-01-01T00:00:00Z")";
  const std::string marks2 = R"( w:id="2" w:author="A" w:date="1970-01-01T00:00:00Z")";
  EXPECT_NE(unzip_part(dir / "out.docx", "word/document.xml")
                .find("<w:p><w:del" + marks1 + "><w:r><w:delText>Only text</w:delText></w:r></w:del><w:ins" + marks1 +
                      "><w:del" + marks2 + "><w:r><w:delText>Just text</w:delText></w:r></w:del><w:ins" + marks2 +
                      "><w:r><w:t>Merely text</w:t></w:r></w:ins></w:ins></w:p>"),
            std::string::npos);
  // The nested pair must still be well-formed XML.
  EXPECT_EQ(run_command("unzip -p " + quoted(dir / "out.docx") + " word/document.xml | xmllint --noout -").status, 0);
}

TEST(ApplyTrackChanges, ForceReplacesAnOutputOnlyWithACompleteCopy) {
  TempDir dir;
  const std::string input = copy_in(dir, track_fixture("no-settings.docx"), "in.docx");
  const std::string broken = copy_in(dir, track_fixture("unclosed-paragraph.docx"), "broken.docx");
  const std::string output = dir.write("out.docx", "an earlier copy");
  const json patch = one_change("Only text", "Just text");

  // A copy that fails its last check never replaces the earlier one, and leaves no temporary file.
  const auto names = folder_names(dir.path());
  // The broken input is refused as unsafe_run_rewrite. The earlier copy keeps its bytes, and no
  // new name appears in the folder.
  json env = dispatch(kApply, {{"patch", one_change("text", "x")}, {"input", broken}, {"output", output}, {"force", true}});
  EXPECT_EQ(env["error"]["code"], "unsafe_run_rewrite");
  EXPECT_EQ(read_file(output), "an earlier copy");
  EXPECT_EQ(folder_names(dir.path()), names);

  // With force and a sound input, the existing file is replaced. The names are unchanged, so no
  // temporary file is left.
  env = dispatch(kApply, {{"patch", patch}, {"input", input}, {"output", output}, {"force", true}});
  ASSERT_EQ(env["ok"], true) << env.dump();
  EXPECT_EQ(env["output"]["sha256"], file_sha256(output));
  EXPECT_EQ(run_command("unzip -tq " + quoted(output)).status, 0);
  EXPECT_EQ(folder_names(dir.path()), names);

  // A link at the output is replaced by the copy; the file it pointed to stays as it was.
  const std::string other = dir.write("other.txt", "someone else's file");
  // link.docx points at other.txt, which is not a Word document.
  fs::create_symlink(other, dir / "link.docx");
  env = dispatch(kApply, {{"patch", patch}, {"input", input}, {"output", dir / "link.docx"}, {"force", true}});
  ASSERT_EQ(env["ok"], true) << env.dump();
  // The link itself was replaced by the copy, not written through.
  EXPECT_FALSE(fs::is_symlink(dir / "link.docx"));
  EXPECT_EQ(read_file(other), "someone else's file");
}

}  // namespace
}  // namespace tovalen

// File names that are not UTF-8, through the executable: on Linux a name is bytes, and files
// named in GBK (as archives made on Chinese Windows unpack) are as common as any. Every command
// opens such a file by its bytes and answers valid JSON that shows the name in display form,
// each byte that is not UTF-8 read as U+FFFD. Only an argument that must be text (an action id,
// an author, a note) is refused, as the console's own argument error. Every run is checked by
// run_hostile_case (hostile_case.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "hostile/hostile_case.h"
#include "hostile/hostile_inputs.h"
#include "hostile/zip_bytes.h"
#include "lib/utf8.h"

namespace tovalen::testing {
namespace {

namespace fs = std::filesystem;

// 报告 ("report") in GBK.
const std::string kGbk = "\xB1\xA8\xB8\xE6";

// document.inspect of the GBK-named text (the run starts in the case folder's "cwd" folder).
std::string inspect_params() { return R"({"path": "../notes.md"})"; }

// How the answers show a path of the case folder: display form.
std::string shown(const std::string& folder, const std::string& name) { return utf8::decode_lossy(folder + "/" + name); }

CaseCheck source_is(std::string key, std::string name) {
  return [key, name](const json& env, const std::string& folder) {
    EXPECT_EQ(env[key]["path"], shown(folder, name)) << env.dump();
  };
}

void both_sides_shown(const json& env, const std::string& folder) {
  EXPECT_EQ(env["before"]["path"], shown(folder, kGbk + ".md"));
  EXPECT_EQ(env["after"]["path"], shown(folder, kGbk + "-b.md"));
}

void entry_listed(const json& env, const std::string&) {
  ASSERT_EQ(env["count"], 1);
  EXPECT_EQ(env["entries"][0]["path"], "readme.txt");
}

void extracted_below_the_name(const json& env, const std::string& folder) {
  EXPECT_EQ(env["files"], json::array({shown(folder, kGbk + "/readme.txt")}));
  EXPECT_EQ(read_whole(folder + "/" + kGbk + "/readme.txt"), "read me\n");
}

void tracked_copy_and_its_answer(const json& env, const std::string& folder) {
  EXPECT_EQ(env["input"]["path"], shown(folder, kGbk + ".docx"));
  EXPECT_EQ(env["output"]["path"], shown(folder, "w/" + kGbk + ".docx"));
  EXPECT_EQ(sha256_hex(read_whole(folder + "/w/" + kGbk + ".docx")), env["output"]["sha256"]);
  auto copy = parse_json(read_whole(folder + "/w/" + kGbk + ".json"));
  ASSERT_TRUE(copy) << "no result copy";
  EXPECT_EQ(*copy, env);
}

void existing_output_named(const json& env, const std::string& folder) {
  EXPECT_NE(env["error"]["message"].get<std::string>().find(shown(folder, "w/" + kGbk + ".docx")), std::string::npos)
      << env.dump();
}

void missing_file_named(const json& env, const std::string& folder) {
  EXPECT_EQ(env["error"]["details"]["path"], shown(folder, kGbk + "-gone.md")) << env.dump();
}

// The dry run's work order holds the text of the unit the note names, read from the file, and
// names the agent's copies by a stand-in that keeps the extension (the agent needs it to know
// the kind of file).
void order_quotes_the_unit(const json& env, const std::string& folder) {
  EXPECT_EQ(env["source"], shown(folder, kGbk + ".md"));
  EXPECT_EQ(env["output"], shown(folder, kGbk + "-new.md"));
  const std::string prompt = env["prompt"];
  EXPECT_NE(prompt.find("原文：One paragraph of notes."), std::string::npos) << prompt;
  const std::string cwd = env["cwd"];
  EXPECT_NE(prompt.find("：" + cwd + "/SOURCE-source.md\n"), std::string::npos) << prompt;
  EXPECT_NE(prompt.find("：" + cwd + "/OUTPUT-output.md\n"), std::string::npos) << prompt;
}

std::function<void(const std::string&)> file_at(std::string name) {
  return [name](const std::string& folder) { std::ofstream(folder + "/" + name) << "an earlier copy\n"; };
}

const InputFile kText{kGbk + ".md", notes_md};
const InputFile kDocx{kGbk + ".docx", report_docx};
const InputFile kPatch{kGbk + ".json", report_patch};

class HostileNames : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileNames, AreOpenedByTheirBytesAndShownReadably) { run_hostile_case(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Paths, HostileNames,
    ::testing::Values(
        hostile_case("Inspect", {kText}, {"inspect", "@" + kGbk + ".md"}, {kResult}, {}, source_is("source", kGbk + ".md")),
        hostile_case("Verify", {kText}, {"verify", "@" + kGbk + ".md"}, {kResult}, {}, source_is("file", kGbk + ".md")),
        hostile_case("Diff", {kText, {kGbk + "-b.md", other_notes_md}}, {"diff", "@" + kGbk + ".md", "@" + kGbk + "-b.md"},
                     {kResult}, {}, both_sides_shown),
        hostile_case("InspectAMissingFile", {}, {"inspect", "@" + kGbk + "-gone.md"}, {error(1, "file_not_found")}, {},
                     missing_file_named),
        hostile_case("ArchiveList", {{kGbk + ".zip", bundle_zip}}, {"archive", "list", "@" + kGbk + ".zip"}, {kResult},
                     {}, entry_listed),
        hostile_case("ArchiveExtractIntoAFolderOfSuchAName", {{kGbk + ".zip", bundle_zip}},
                     {"archive", "extract", "@" + kGbk + ".zip", "@" + kGbk}, {kResult}, kGbk,
                     extracted_below_the_name),
        with_setup(hostile_case("ApplyWithPatchOutputAndCopy", {kDocx, kPatch},
                                {"apply", "@" + kGbk + ".docx", "@" + kGbk + ".json", "@w/" + kGbk + ".docx", "--out",
                                 "@w/" + kGbk + ".json"},
                                {kResult}, "w", tracked_copy_and_its_answer),
                   folder_at("w")),
        with_setup(hostile_case("ApplyOntoAnExistingOutput", {kDocx, kPatch},
                                {"apply", "@" + kGbk + ".docx", "@" + kGbk + ".json", "@w/" + kGbk + ".docx"},
                                {error(2, "output_exists")}, {}, existing_output_named),
                   [](const std::string& folder) {
                     folder_at("w")(folder);
                     file_at("w/" + kGbk + ".docx")(folder);
                   }),
        hostile_case("SendDryRun", {kText},
                     {"send", "@" + kGbk + ".md", "--agent", "claude", "--output", "@" + kGbk + "-new.md", "--note",
                      "document:2=shorter", "--dry-run"},
                     {kResult}, {}, order_quotes_the_unit),
        hostile_case("ParamsFromAFileOfSuchAName", {literal_file("notes.md", notes_md()), {kGbk + ".json", inspect_params}},
                     {"call", "document.inspect", "--params=@../" + kGbk + ".json"}, {kResult}, {},
                     source_is("source", "notes.md"))),
    case_name);

// What must be text is refused as the console's own argument error, saying which argument.
INSTANTIATE_TEST_SUITE_P(
    Texts, HostileNames,
    ::testing::Values(
        saying("命令行参数不是有效的 Unicode 文本",
               hostile_case("ActionId", {}, {"call", "document.\xFF"}, {kArgumentError})),
        saying("--author", hostile_case("Author", {kDocx, kPatch},
                                        {"apply", "@" + kGbk + ".docx", "@" + kGbk + ".json", "@new.docx", "--author",
                                         kGbk},
                                        {kArgumentError})),
        saying("--note", hostile_case("Note", {kText},
                                      {"send", "@" + kGbk + ".md", "--agent", "claude", "--output", "@new.md",
                                       "--note", "document:1=" + kGbk, "--dry-run"},
                                      {kArgumentError})),
        saying("--params", hostile_case("InlineParams", {}, {"call", "document.inspect", "--params", "{\"path\": \"" + kGbk + "\"}"},
                                        {kArgumentError}))),
    case_name);

}  // namespace
}  // namespace tovalen::testing

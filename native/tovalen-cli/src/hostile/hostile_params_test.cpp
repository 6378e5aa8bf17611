// Hostile action parameters through the executable: arrays nested tens of thousands of levels
// deep, on the command line and from a file; parameters too large to hold, from a file and from
// endless standard input; and parameters that are no JSON because the API key in them is
// broken, whose error must not show the key. Every run is checked by run_hostile_case
// (hostile_case.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "hostile/hostile_case.h"

namespace tovalen::testing {
namespace {

std::string nested_arrays(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// review.export parameters whose records nest `levels` arrays deep; the review names doc.txt
// of the case folder (the run starts in its "cwd" folder) and the report goes to cwd/r.json.
std::string export_params(std::size_t levels) {
  const json source = {{"path", "../doc.txt"}, {"extension", "txt"}, {"bytes", 6}, {"sha256", std::string(64, '0')}};
  const json review = {{"schema", "tovalen.review-result"},
                       {"schemaVersion", 2},
                       {"source", source},
                       {"format", "text"},
                       {"requirement", "r"},
                       {"provider", "p"},
                       {"model", "m"},
                       {"checkedAt", "unix:1"},
                       {"batchCount", 1},
                       {"durationMs", 1},
                       {"issues", json::array()}};
  return R"({"output":"r.json","review":)" + review.dump() + R"(,"records":)" + nested_arrays(levels) + "}";
}

// Far more levels than one command-line argument can carry (128 KiB on Linux).
std::string levels_for_a_file() { return "{\"x\":" + nested_arrays(300000) + "}"; }

const InputFile kDoc = literal_file("doc.txt", "hello\n");

// --- parameters too large ---------------------------------------------------------------------

HostileCase with_input(std::string input, HostileCase c) {
  c.standard_input = std::move(input);
  return c;
}

// A file of `bytes` that takes no room on disk.
std::function<void(const std::string&)> sparse_file(std::string name, std::uint64_t bytes) {
  return [name, bytes](const std::string& folder) {
    std::ofstream(folder + "/" + name).close();
    std::filesystem::resize_file(folder + "/" + name, bytes);
  };
}

// --- a broken key -----------------------------------------------------------------------------

const std::string kKey = "sk-hostile-secret-0123456789abcdef";

// review.check parameters whose key is cut in two by `breaker`, which no JSON string may hold
// as it stands.
std::string params_with_broken_key(const std::string& breaker) {
  return R"({"path": "../doc.txt", "requirement": "r", "consentToCloud": true, "service": {"provider": "p",)"
         R"( "model": "m", "endpoint": "https://ai.example/v1", "apiKey": ")" +
         kKey.substr(0, 18) + breaker + kKey.substr(18) + R"("}})";
}
std::string key_broken_by_line_feed() { return params_with_broken_key("\n"); }
std::string key_broken_by_tab() { return params_with_broken_key("\t"); }
std::string key_broken_by_bad_escape() { return params_with_broken_key("\\q"); }
std::string key_broken_by_invalid_utf8() { return params_with_broken_key("\xFF"); }

// The console's own error names the fault without any part of the key (its last 16 characters
// stand after the break, its first 18 before it).
HostileCase key_kept_out(HostileCase c) {
  c.stderr_has = "--params 不是合法 JSON：";
  c.output_lacks = "hostile-secret";
  return c;
}

// The report holds the records as they came, one element nested 254 levels deep.
void report_keeps_the_records(const json& envelope, const std::string& folder) {
  EXPECT_EQ(envelope["recordCount"], 1);
  auto report = parse_json(read_whole(folder + "/cwd/r.json"));
  ASSERT_TRUE(report);
  const json* level = &(*report)["records"];
  std::size_t depth = 0;
  while (level->is_array() && !level->empty()) {
    level = &(*level)[0];
    ++depth;
  }
  EXPECT_EQ(depth, 254u);
}

class HostileParams : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileParams, AnswersClearlyAndLosesNothing) { run_hostile_case(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Nesting, HostileParams,
    ::testing::Values(
        hostile_case("ExportRecords50000Deep", {kDoc}, {"call", "review.export", "--params", export_params(50000)},
                     {error(1, "bad_json")}),
        hostile_case("ExportRecordsAtTheLimit", {kDoc}, {"call", "review.export", "--params", export_params(255)},
                     {kResult}, "cwd", report_keeps_the_records),
        hostile_case("ExportRecordsOneLevelMore", {kDoc}, {"call", "review.export", "--params", export_params(256)},
                     {error(1, "bad_json")}),
        hostile_case("Inspect50000Deep", {}, {"call", "document.inspect", "--params", nested_arrays(50000)},
                     {error(1, "bad_json")}),
        hostile_case("Params300000DeepFromAFile", {{"deep.json", levels_for_a_file}},
                     {"call", "document.formats", "--params=@../deep.json"}, {error(1, "bad_json")})),
    case_name);

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// The patch of `apply`, `bytes` long; no other input is needed, as the patch is read first.
HostileCase apply_patch_of(std::string name, std::uint64_t bytes) {
  return with_setup(hostile_case(std::move(name), {}, {"apply", "@in.docx", "@patch.json", "@out.docx"}, {kArgumentError}),
                    sparse_file("patch.json", bytes));
}

// At most 64 MiB of parameters or patch are read, whatever gives them: past that the console's
// own argument error, at once and before the memory runs out (3 GB of input ended in
// std::bad_alloc; a 1 GiB patch was read whole before it was found to be no JSON).
INSTANTIATE_TEST_SUITE_P(
    Size, HostileParams,
    ::testing::Values(
        saying("超过 64 MiB 上限",
               with_input("/dev/zero", hostile_case("EndlessStandardInput", {},
                                                 {"call", "document.formats", "--params", "-"}, {kArgumentError}))),
        saying("超过 64 MiB 上限",
               with_setup(hostile_case("FileOf1GiB", {}, {"call", "document.formats", "--params=@../big.json"},
                                       {kArgumentError}),
                          sparse_file("big.json", std::uint64_t{1} << 30))),
        saying("超过 64 MiB 上限", apply_patch_of("PatchOf1GiB", 1024 * kMiB)),
        saying("超过 64 MiB 上限", apply_patch_of("PatchOneByteOver64MiB", 64 * kMiB + 1)),
        // At the bound the patch is read, and found to be no JSON (it is all zero bytes).
        saying("patch 不是合法 JSON", apply_patch_of("PatchOfExactly64MiB", 64 * kMiB))),
    case_name);

// The reader's description of a text that is no JSON quotes the token it stopped at: for a
// string, from its opening quote to the fault, key and all. Only a short token is quoted.
INSTANTIATE_TEST_SUITE_P(
    BrokenKey, HostileParams,
    ::testing::Values(
        key_kept_out(hostile_case("KeyBrokenByALineFeed_File", {kDoc, {"p.json", key_broken_by_line_feed}},
                                  {"call", "review.check", "--params=@../p.json"}, {kArgumentError})),
        key_kept_out(with_input("@p.json", hostile_case("KeyBrokenByALineFeed_StandardInput",
                                                     {kDoc, {"p.json", key_broken_by_line_feed}},
                                                     {"call", "review.check", "--params", "-"}, {kArgumentError}))),
        key_kept_out(hostile_case("KeyBrokenByALineFeed_Inline", {kDoc},
                                  {"call", "review.check", "--params", key_broken_by_line_feed()}, {kArgumentError})),
        key_kept_out(hostile_case("KeyBrokenByATab_File", {kDoc, {"p.json", key_broken_by_tab}},
                                  {"call", "review.check", "--params=@../p.json"}, {kArgumentError})),
        key_kept_out(hostile_case("KeyWithAnUnknownEscape_File", {kDoc, {"p.json", key_broken_by_bad_escape}},
                                  {"call", "review.check", "--params=@../p.json"}, {kArgumentError})),
        key_kept_out(hostile_case("KeyWithAByteNotUtf8_File", {kDoc, {"p.json", key_broken_by_invalid_utf8}},
                                  {"call", "review.check", "--params=@../p.json"}, {kArgumentError}))),
    case_name);

}  // namespace
}  // namespace tovalen::testing

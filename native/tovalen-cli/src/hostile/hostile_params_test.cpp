// Hostile action parameters through the executable: arrays nested tens of thousands of levels
// deep, on the command line and from a file. Every run is checked by run_hostile_case
// (hostile_case.h).
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tovalen::testing

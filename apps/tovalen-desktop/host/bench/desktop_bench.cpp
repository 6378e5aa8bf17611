// Timing of two desktop commands inside one process, for bench/run:
//   tovalen_desktop_bench kv-set FOLDER RUNS      kv_set on a store of 1,000 documents' annotations
//   tovalen_desktop_bench read-file-bytes FILE RUNS
// Prints the median of the runs in seconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "desktop/commands/file_bytes.h"
#include "desktop/stores/annotation_store.h"
#include "lib/sha256.h"

namespace {

using tovalen::json;
using Clock = std::chrono::steady_clock;

// Takes the vector by value so sorting leaves the caller's copy alone; an odd count gives the
// middle value and an even one the mean of the two middles, e.g. {3,1,2,4} sorts to {1,2,3,4} and
// gives (2+3)/2 = 2.5.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// One document's annotations as the page stores them: a JSON text of about 2 KB.
std::string annotations_of(int doc, int version) {
  // Eight entries, each with the document and index in its id, so every document's value is
  // distinct.
  json list = json::array();
  for (int i = 0; i < 8; ++i) {
    list.push_back({{"id", "a-" + std::to_string(doc) + "-" + std::to_string(i)},
                    {"unitId", "paragraph:" + std::to_string(i + 1)},
                    {"note", "第 " + std::to_string(version) + " 版批注：这一段的措辞需要再斟酌一下。"},
                    {"shape", "rect"},
                    {"x", 0.125 * i},
                    {"y", 0.5},
                    {"width", 0.25},
                    {"height", 0.0625},
                    {"createdAt", "2024-05-01T12:00:00.000Z"}});
  }
  return list.dump();
}

// The store starts with 1,000 keyed entries built in memory, so each timed set works on a store of
// that size.
int kv_set(const std::string& folder, int runs) {
  json map = json::object();
  std::vector<std::string> keys;
  for (int doc = 0; doc < 1000; ++doc) {
    keys.push_back("tovalen:annotations:" + tovalen::sha256_hex("document " + std::to_string(doc)));
    map[keys.back()] = annotations_of(doc, 0);
  }
  tovalen::desktop::AnnotationStore store(folder + "/annotations.json", std::move(map));
  // One untimed write before the loop; any failure here ends the bench with 1 before anything is
  // measured.
  if (store.set(keys[0], annotations_of(0, 0))) return 1;
  std::vector<double> seconds;
  for (int run = 0; run < runs; ++run) {
    // Stepping by 37 modulo 1,000 spreads writes over the keys: run 0 uses key 0, run 1 key 37,
    // run 28 key 1036 % 1000 = 36.
    const std::string& key = keys[static_cast<std::size_t>(run * 37) % keys.size()];
    // The value is built before the clock starts, so only the store's set is timed, and run + 1 as
    // the version makes the text differ from the stored one.
    std::string value = annotations_of(run, run + 1);
    const auto start = Clock::now();
    if (auto failure = store.set(key, std::move(value))) {
      std::fprintf(stderr, "%s\n", failure->message.c_str());
      return 1;
    }
    seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::printf("%.6f\n", median(seconds));
  return 0;
}

int read_file_bytes(const std::string& path, int runs) {
  std::vector<double> seconds;
  for (int run = 0; run < runs; ++run) {
    const auto start = Clock::now();
    auto bytes = tovalen::desktop::read_file_bytes(path);
    // The time is recorded before the rejection check, but a rejected read still ends the bench
    // with 1 and prints no median.
    seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    if (auto* rejection = std::get_if<tovalen::desktop::Rejection>(&bytes)) {
      std::fprintf(stderr, "%s\n", rejection->message.c_str());
      return 1;
    }
  }
  std::printf("%.6f\n", median(seconds));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s kv-set FOLDER RUNS | read-file-bytes FILE RUNS\n", argv[0]);
    // 64 is the exit code for a wrong command line, both here and for an unknown mode.
    return 64;
  }
  const std::string mode = argv[1];
  // atoi gives 0 for text that is not a number, and max raises it to 1, so at least one run is
  // always timed and median never sees an empty vector.
  const int runs = std::max(1, std::atoi(argv[3]));
  if (mode == "kv-set") return kv_set(argv[2], runs);
  if (mode == "read-file-bytes") return read_file_bytes(argv[2], runs);
  std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
  return 64;
}

// Test support of the track-changes writer: fixtures, outside programs, file hashes.
#pragma once

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "inspect/office_snapshot_test_support.h"
#include "testing/temp_dir.h"

namespace tovalen::testing {

inline std::string track_fixture(const std::string& name) {
  return std::string(TOVALEN_SOURCE_DIR) + "/native/tovalen-core/src/track/testdata/" + name;
}

inline std::string quoted(const std::string& path) { return "'" + path + "'"; }

struct CommandRun {
  int status = -1;  // as pclose reports it; 0 for success
  std::string out;  // standard output only
};

inline CommandRun run_command(const std::string& command) {
  CommandRun run;
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return run;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) run.out.append(buf, n);
  run.status = ::pclose(pipe);
  return run;
}

// What a Word reader makes of the document: plain text with the tracked changes accepted,
// rejected, or (mode "all", native output) kept with their authors and dates.
inline CommandRun pandoc(const std::string& docx, const std::string& track_changes, const std::string& to = "plain") {
  return run_command("pandoc --wrap=none --track-changes=" + track_changes + " -f docx -t " + to + " " + quoted(docx));
}

// The names in a folder, to show that nothing was left behind.
inline std::set<std::string> folder_names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

}  // namespace tovalen::testing

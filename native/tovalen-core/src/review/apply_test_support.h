// Test support for review.apply: fixture paths, issues made the way review.check makes them
// (an AI report validated against a snapshot), and runs of the outside readers and checkers.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "inspect/inspect_document.h"
#include "review/issue_validation.h"
#include "testing/temp_dir.h"

extern char** environ;

namespace tovalen::apply_testing {

using testing::file_sha256;
using testing::read_file;
using testing::TempDir;
using testing::with_current_dir;

inline std::string apply_fixture(const std::string& name) {
  return std::string(TOVALEN_SOURCE_DIR) + "/native/tovalen-core/src/review/testdata/apply/" + name;
}

// A copy of a fixture in `dir`, so that a test can change or watch it freely.
inline std::string copy_fixture(const TempDir& dir, const std::string& name, const std::string& as = "") {
  const std::string target = dir / (as.empty() ? name : as);
  std::filesystem::copy_file(apply_fixture(name), target);
  return target;
}

inline ShadowDoc snapshot_of(const std::string& path) {
  Result<ShadowDoc> doc = inspect_document(path);
  if (!doc) ADD_FAILURE() << "inspection failed: " << doc.error().message;
  return doc ? std::move(doc).value() : ShadowDoc{};
}

struct IssueSpec {
  std::string unit;
  std::string original;
  std::string suggestion;
  std::optional<std::string> cell = std::nullopt;
  std::optional<std::size_t> at = std::nullopt;  // start in the unit text; else `original` must occur once
  double confidence = 0.95;
  bool requires_confirmation = false;
};

// The issue review.check would answer for this report on `doc`.
inline Issue issue_on(const ShadowDoc& doc, const IssueSpec& spec) {
  AiIssue ai;
  ai.issueType = "typo";
  ai.severity = Severity::Medium;
  ai.unitId = spec.unit;
  ai.startUtf8 = spec.at.value_or(0);
  ai.endUtf8 = spec.at ? *spec.at + spec.original.size() : 0;
  ai.original = spec.original;
  ai.suggestion = spec.suggestion;
  ai.reason = "reason for " + spec.original;
  ai.confidence = spec.confidence;
  ai.requiresConfirmation = spec.requires_confirmation;
  ai.cell = spec.cell;
  Result<std::vector<Issue>> issues = validate_ai_issues({ai}, doc);
  if (!issues) {
    ADD_FAILURE() << "issue refused: " << issues.error().message;
    return Issue{};
  }
  return issues->front();
}

struct ToolRun {
  int exit_code = -1;  // -1 when the program did not end normally
  std::string output;  // standard output and standard error
};

// Runs `argv` (argv[0] a path or a name on PATH) and waits for it.
inline ToolRun run_tool(const std::vector<std::string>& argv) {
  TempDir scratch;
  const std::string out_path = scratch / "output";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  ToolRun run;
  if (::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  run.output = read_file(out_path);
  return run;
}

// What python-docx ("docx") or openpyxl ("xlsx") reads from `path`, through Debian's own
// interpreter (the one that has those modules).
inline json office_reading(const std::string& kind, const std::string& path) {
  const ToolRun run = run_tool({"/usr/bin/python3", apply_fixture("read_office.py"), kind, path});
  if (run.exit_code != 0) {
    ADD_FAILURE() << "read_office.py failed on " << path << ": " << run.output;
    return json();
  }
  return json::parse(run.output);
}

inline bool on_path(const std::string& program) {
  return run_tool({"/bin/sh", "-c", "command -v " + program}).exit_code == 0;
}

// Names in `dir` that start with ".tovalen-": temporary files left behind.
inline std::vector<std::string> leftover_temporaries(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& item : std::filesystem::directory_iterator(dir)) {
    const std::string name = item.path().filename().string();
    if (name.starts_with(".tovalen-")) found.push_back(name);
  }
  return found;
}

}  // namespace tovalen::apply_testing

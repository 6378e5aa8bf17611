// The track-changes writer: a patch of text replacements becomes a new copy of a Word document
// in which every replacement is a tracked deletion of the old text followed by a tracked
// insertion of the new one, under one author and one time stamp. The input is never written.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json_text.h"
#include "lib/result.h"
#include "review/review_records.h"
#include "track/patch.h"

namespace tovalen {

struct AppliedChange {
  std::uint64_t index = 0;
  std::string op;
  std::string old;
  std::string new_text;
  std::optional<std::string> reason;
  std::uint32_t revisionId = 0;
};

struct Audit {
  FileRef input;   // resolved input path, SHA-256 of the bytes that were read
  FileRef output;  // absolute output path, SHA-256 of the file as written
  std::string author;
  std::string createdAt;  // YYYY-MM-DDTHH:MM:SSZ
  std::vector<AppliedChange> applied;
  std::string rollback;
};

// Checks, in order: input exists (file_not_found) and is .docx (apply_format_unsupported);
// the output is not the input by any name (output_would_overwrite_input) and, without
// `force`, does not exist (output_exists); the patch values (bad_patch); the input's hash
// against the patch (stale_patch); the package (io_error, bad_archive, missing_ooxml_part,
// bad_encoding); then each change (ambiguous_replacement, multi_text_run, unsafe_run_rewrite,
// revision_ids_exhausted). The copy is written only when all of them pass, checked once more
// as written, and only then kept; `force` replaces an existing output as a whole.
Result<Audit> apply_track_changes(std::string_view input, const Patch& patch, std::string_view output,
                                  const ApplyOptions& options);
// The same with the revision time taken from `now`.
Result<Audit> apply_track_changes_at(std::string_view input, const Patch& patch, std::string_view output,
                                     const ApplyOptions& options, std::chrono::system_clock::time_point now);

// Keys in ascending order: applied, author, createdAt, input, output, rollback.
json audit_to_json(const Audit& audit);

}  // namespace tovalen

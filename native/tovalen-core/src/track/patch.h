// The patch: which exact texts of one Word document to replace, and by what. Read from a JSON
// value as an object keyed by field name or as an array of the field values in field order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/json_text.h"
#include "lib/result.h"

namespace tovalen {

struct PatchChange {
  std::string op;   // only "replace_text" is applied
  std::string old;  // the unescaped text of one whole Word text node
  std::string new_text;  // JSON key "new"; may be empty
  std::optional<std::string> reason;
};

struct Patch {
  std::uint32_t version = 0;
  std::optional<std::string> action_id;
  std::optional<std::string> expected_input_sha256;  // lower-case hex, compared exactly
  std::vector<PatchChange> changes;
};

struct ApplyOptions {
  std::string author = "AI Tovalen";
  bool force = false;
};

// Reads the JSON types only; the values (version 1, the action id, at least one change, the
// op, a non-empty old text) are the writer's checks. Failure: bad_json with the first problem.
Result<Patch> read_patch(const json& value);

}  // namespace tovalen

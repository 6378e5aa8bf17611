/*
 * Reads a Patch from JSON through the record reader. Each record is described as a list of fields,
 * and each field has a name, a rule for when it may be absent, and a lambda that reads its value
 * into a member of the target. read_change is the item reader that read_list applies to each
 * element of "changes". The tests show the absence rules: in the array form, ObjectOptional fields
 * must still be present (null is allowed), while a Defaulted field may be left off at the end.
 */
#include "track/patch.h"

#include "review/record_reader.h"

namespace tovalen {
namespace {

using record::Absence;
using record::Field;
using record::ReadError;
using record::RecordSpec;

ReadError read_change(const json& value, PatchChange& change) {
  const Field fields[] = {
      {"op", Absence::Required, [&](const json& v) { return record::read_string(v, change.op); }},
      {"old", Absence::Required, [&](const json& v) { return record::read_string(v, change.old); }},
      {"new", Absence::Required, [&](const json& v) { return record::read_string(v, change.new_text); }},
      {"reason", Absence::Defaulted, [&](const json& v) { return record::read_optional_string(v, change.reason); }},
  };
  return record::read_record(value, RecordSpec{"PatchChange", false}, fields);
}

}  // namespace

Result<Patch> read_patch(const json& value) {
  Patch patch;
  const Field fields[] = {
      {"version", Absence::Required, [&](const json& v) { return record::read_u32(v, patch.version); }},
      {"action_id", Absence::ObjectOptional,
       [&](const json& v) { return record::read_optional_string(v, patch.action_id); }},
      {"expected_input_sha256", Absence::ObjectOptional,
       [&](const json& v) { return record::read_optional_string(v, patch.expected_input_sha256); }},
      {"changes", Absence::Required,
       [&](const json& v) { return record::read_list(v, patch.changes, read_change); }},
  };
  // The first failing field's ReadError becomes a bad_json error. On success, the filled patch is
  // returned, with no value checked beyond its JSON type.
  if (ReadError error = record::read_record(value, RecordSpec{"Patch", false}, fields)) return json_error(*error);
  return patch;
}

}  // namespace tovalen

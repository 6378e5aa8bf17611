// Reading records from JSON values, in object form (keyed by field name) or array form (the
// field values in declaration order), with the JSON reader's own kind of error texts
// ("missing field `x`", "invalid type: string \"a\", expected an unsigned integer", ...).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json_text.h"

namespace tovalen::record {

// The error text of a failed read, or none.
using ReadError = std::optional<std::string>;

// "null", "boolean `true`", "integer `5`", "fractional number `2.5`", "string \"a\"", "array", "object".
std::string describe(const json& value);
std::string invalid_type(const json& value, std::string_view expected);
std::string invalid_value(const json& value, std::string_view expected);

ReadError read_string(const json& value, std::string& out);
ReadError read_u64(const json& value, std::uint64_t& out, std::string_view type_name = "an unsigned integer");
ReadError read_u32(const json& value, std::uint32_t& out);
ReadError read_f64(const json& value, double& out);  // any JSON number
ReadError read_bool(const json& value, bool& out);
// null (or a missing key, which the record reader handles) is absent.
ReadError read_optional_string(const json& value, std::optional<std::string>& out);
ReadError read_optional_f64(const json& value, std::optional<double>& out);

// A JSON array read element by element; the first failing element ends the reading.
template <class T, class ReadOne>
ReadError read_list(const json& value, std::vector<T>& out, ReadOne&& read_one) {
  if (!value.is_array()) return invalid_type(value, "an array");
  out.clear();
  out.reserve(value.size());
  for (const json& element : value) {
    T item{};
    if (ReadError e = read_one(element, item)) return e;
    out.push_back(std::move(item));
  }
  return std::nullopt;
}

enum class Absence {
  Required,        // refused when missing, in both forms
  Defaulted,       // may be missing in object form, and left off at the end of the array form
  ObjectOptional,  // may be missing in object form only; the array form must hold a value
};

struct Field {
  std::string_view name;
  Absence absence;
  std::function<ReadError(const json&)> read;  // stores the value into the record being read
};

struct RecordSpec {
  std::string_view name;    // "ServiceConfig": the error texts say "ServiceConfig record"
  bool deny_unknown_fields;  // else keys that name no field are ignored
};

// Reads every field of an object or array value in the JSON reader's order: an object's
// entries in key order, then the absent fields in declaration order; an array's values in
// field order, then the length.
ReadError read_record(const json& value, const RecordSpec& spec, std::span<const Field> fields);

}  // namespace tovalen::record

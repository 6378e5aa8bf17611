/*
 * Turns JSON values into typed fields and builds the error texts for failed reads. describe names
 * a value's kind, and invalid_type or invalid_value wrap that description. The scalar readers
 * return one of these texts or nothing, writing to `out` only on success. read_record picks the
 * object or array path, where each Field's own `read` callback stores the value, so the record
 * being filled is shared only through those callbacks.
 */
#include "review/record_reader.h"

#include <limits>

namespace tovalen::record {

// The string case uses dump with replace, so a string holding invalid UTF-8 is still described
// rather than throwing; ensure_ascii is false, so non-ASCII text is shown as is.
std::string describe(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_unsigned:
    case json::value_t::number_integer:
      return "integer `" + value.dump() + "`";
    case json::value_t::number_float:
      return "fractional number `" + value.dump() + "`";
    case json::value_t::string:
      return "string " + value.dump(-1, ' ', false, json::error_handler_t::replace);
    case json::value_t::array:
      return "array";
    case json::value_t::object:
      return "object";
    default:
      return "unexpected value";
  }
}

std::string invalid_type(const json& value, std::string_view expected) {
  return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

std::string invalid_value(const json& value, std::string_view expected) {
  return "invalid value: " + describe(value) + ", expected " + std::string(expected);
}

ReadError read_string(const json& value, std::string& out) {
  if (!value.is_string()) return invalid_type(value, "a string");
  out = value.get<std::string>();
  return std::nullopt;
}

// The JSON reader stores non-negative integers as number_unsigned and negative ones as
// number_integer. A negative value, such as -1, gives "invalid value: integer `-1`, expected an
// unsigned integer", while a fractional number or a string gives an "invalid type" text.
ReadError read_u64(const json& value, std::uint64_t& out, std::string_view type_name) {
  if (value.is_number_unsigned()) {
    out = value.get<std::uint64_t>();
    return std::nullopt;
  }
  if (value.is_number_integer()) {
    const auto n = value.get<std::int64_t>();
    if (n < 0) return invalid_value(value, type_name);
    out = static_cast<std::uint64_t>(n);
    return std::nullopt;
  }
  return invalid_type(value, type_name);
}

// The range check follows the sign check, so 4294967296 is read as a u64 and then refused as an
// invalid value, while -1 is already refused by read_u64.
ReadError read_u32(const json& value, std::uint32_t& out) {
  std::uint64_t wide = 0;
  if (ReadError e = read_u64(value, wide, "an unsigned 32-bit integer")) return e;
  if (wide > std::numeric_limits<std::uint32_t>::max()) return invalid_value(value, "an unsigned 32-bit integer");
  out = static_cast<std::uint32_t>(wide);
  return std::nullopt;
}

ReadError read_f64(const json& value, double& out) {
  if (!value.is_number()) return invalid_type(value, "a number");
  out = value.get<double>();
  return std::nullopt;
}

ReadError read_bool(const json& value, bool& out) {
  if (!value.is_boolean()) return invalid_type(value, "a boolean");
  out = value.get<bool>();
  return std::nullopt;
}

// Null clears `out` and counts as success; any other non-string is refused with read_string's
// "invalid type" text.
ReadError read_optional_string(const json& value, std::optional<std::string>& out) {
  if (value.is_null()) {
    out.reset();
    return std::nullopt;
  }
  std::string text;
  if (ReadError e = read_string(value, text)) return e;
  out = std::move(text);
  return std::nullopt;
}

ReadError read_optional_f64(const json& value, std::optional<double>& out) {
  if (value.is_null()) {
    out.reset();
    return std::nullopt;
  }
  double number = 0;
  if (ReadError e = read_f64(value, number)) return e;
  out = number;
  return std::nullopt;
}

namespace {

// With one field the text is the bare name, for example "`id`"; with several it is "one of `a`,
// `b`".
std::string expected_fields(std::span<const Field> fields) {
  if (fields.size() == 1) return "`" + std::string(fields[0].name) + "`";
  std::string out = "one of ";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ", ";
    out += "`" + std::string(fields[i].name) + "`";
  }
  return out;
}

std::string struct_with_elements(const RecordSpec& spec, std::size_t count) {
  return std::string(spec.name) + " record of " + std::to_string(count) + (count == 1 ? " value" : " values");
}

// Entries are visited in the object's own key order, so the first error reported belongs to the
// first failing key in that order. Only Required fields are checked for absence at the end, so
// Defaulted and ObjectOptional fields may be missing here.
ReadError read_object(const json& value, const RecordSpec& spec, std::span<const Field> fields) {
  std::vector<bool> seen(fields.size(), false);
  for (auto it = value.begin(); it != value.end(); ++it) {
    std::size_t index = fields.size();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].name == it.key()) index = i;
    }
    // A key matching no field is refused only when the spec denies unknown fields; otherwise its
    // value is never read.
    if (index == fields.size()) {
      if (spec.deny_unknown_fields) return "unknown field `" + it.key() + "`, expected " + expected_fields(fields);
      continue;
    }
    if (ReadError e = fields[index].read(it.value())) return e;
    seen[index] = true;
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!seen[i] && fields[i].absence == Absence::Required) return "missing field `" + std::string(fields[i].name) + "`";
  }
  return std::nullopt;
}

// Fields are read by position. With three fields and a two-element array, a Defaulted third field
// is skipped and gives success, while a Required or ObjectOptional one gives "wrong number of
// values 2, expected X record of 3 values".
ReadError read_array(const json& value, const RecordSpec& spec, std::span<const Field> fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i >= value.size()) {
      if (fields[i].absence == Absence::Defaulted) continue;
      return "wrong number of values " + std::to_string(i) + ", expected " + struct_with_elements(spec, fields.size());
    }
    if (ReadError e = fields[i].read(value[i])) return e;
  }
  // The length check comes after every field has been read, so a bad field value is reported
  // before surplus elements.
  if (value.size() > fields.size()) {
    return "wrong number of values " + std::to_string(value.size()) + ", expected fewer values in the array";
  }
  return std::nullopt;
}

}  // namespace

// Any value other than an object or array is refused with "<name> record" as the expectation.
ReadError read_record(const json& value, const RecordSpec& spec, std::span<const Field> fields) {
  if (value.is_object()) return read_object(value, spec, fields);
  if (value.is_array()) return read_array(value, spec, fields);
  return invalid_type(value, std::string(spec.name) + " record");
}

}  // namespace tovalen::record

/*
 * Reads action parameters out of a JSON value. Every reader goes through find_param, so a params
 * value that is not an object, or a missing key, counts as absent. Wrong types also fall back to a
 * default rather than failing, except in require_str.
 */
#include "action/params.h"

namespace tovalen {

const json* find_param(const json& params, std::string_view name) {
  if (!params.is_object()) return nullptr;
  auto it = params.find(name);
  return it == params.end() ? nullptr : &*it;
}

Result<std::string> require_str(const json& params, std::string_view name) {
  const json* v = find_param(params, name);
  if (v == nullptr || !v->is_string()) {
    return input_error("missing_param", "缺少字符串参数 " + std::string(name));
  }
  return v->get<std::string>();
}

bool flag_param(const json& params, std::string_view name) {
  const json* v = find_param(params, name);
  // A string "true" or the number 1 counts as false.
  return v != nullptr && v->is_boolean() && v->get<bool>();
}

std::optional<std::string> optional_str(const json& params, std::string_view name) {
  const json* v = find_param(params, name);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

std::uint64_t count_param(const json& params, std::string_view name) {
  const json* v = find_param(params, name);
  if (v == nullptr) return 0;
  // The unsigned check comes first because json's is_number_integer is also true for unsigned
  // values. Read as int64, a value at or above 2^63 would turn negative and be clamped to 0.
  if (v->is_number_unsigned()) return v->get<std::uint64_t>();
  if (v->is_number_integer()) {
    const auto n = v->get<std::int64_t>();
    return n < 0 ? 0 : static_cast<std::uint64_t>(n);
  }
  // Floats such as 3.0, strings and any other type give 0, the same as absent.
  return 0;
}

}  // namespace tovalen

// How every action reads its parameters. A params value that is not an object finds nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json_text.h"
#include "lib/result.h"

namespace tovalen {

// The member, or null when params is not an object or lacks the key.
const json* find_param(const json& params, std::string_view name);

// A JSON string, else missing_param "缺少字符串参数 {name}". The empty text counts as present.
Result<std::string> require_str(const json& params, std::string_view name);

// True only for the JSON value true.
bool flag_param(const json& params, std::string_view name);

// A JSON string, else absent.
std::optional<std::string> optional_str(const json& params, std::string_view name);

// A non-negative integer number, else 0.
std::uint64_t count_param(const json& params, std::string_view name);

}  // namespace tovalen

// The error record of every action and its three classes.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tovalen {

using json = nlohmann::json;

// The class is chosen where the error is raised, never derived from the code.
enum class ErrorClass : std::uint8_t { Input = 0, Refused = 1, Internal = 2 };

// "input", "refused" or "internal".
std::string_view error_class_name(ErrorClass cls);

struct CoreError {
  std::string message;          // Chinese sentence naming the file or value concerned
  std::optional<json> details;  // absent is distinct from a JSON null
  std::string_view code;        // stable snake_case identifier (a string literal)
  ErrorClass cls;
};

CoreError core_error(ErrorClass cls, std::string_view code, std::string message);
CoreError input_error(std::string_view code, std::string message);
CoreError refused_error(std::string_view code, std::string message);
CoreError internal_error(std::string_view code, std::string message);

// Replaces any previous details.
CoreError with_details(CoreError error, json details);

// A failure of the JSON reader or writer: input / bad_json / "JSON 解析失败：{}".
CoreError json_error(const std::exception& error);
CoreError json_error(std::string_view description);

}  // namespace tovalen

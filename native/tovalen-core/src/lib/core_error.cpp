/*
 * Builds CoreError records: each constructor fixes the class, keeps the code as a view and moves
 * the message in, leaving details absent until with_details sets them.
 */
#include "lib/core_error.h"

#include <utility>

namespace tovalen {

// A value outside the three named enumerators also falls through to "internal".
std::string_view error_class_name(ErrorClass cls) {
  switch (cls) {
    case ErrorClass::Input:
      return "input";
    case ErrorClass::Refused:
      return "refused";
    case ErrorClass::Internal:
      break;
  }
  return "internal";
}

CoreError core_error(ErrorClass cls, std::string_view code, std::string message) {
  // The code is stored as a view, so the text it points at must outlive the error; string literals
  // do.
  return CoreError{std::move(message), std::nullopt, code, cls};
}

CoreError input_error(std::string_view code, std::string message) {
  return core_error(ErrorClass::Input, code, std::move(message));
}

CoreError refused_error(std::string_view code, std::string message) {
  return core_error(ErrorClass::Refused, code, std::move(message));
}

CoreError internal_error(std::string_view code, std::string message) {
  return core_error(ErrorClass::Internal, code, std::move(message));
}

CoreError with_details(CoreError error, json details) {
  error.details = std::move(details);
  return error;
}

CoreError json_error(std::string_view description) {
  return input_error("bad_json", "JSON 解析失败：" + std::string(description));
}

CoreError json_error(const std::exception& error) { return json_error(error.what()); }

}  // namespace tovalen

#include "action/call_guard.h"

#include <string>

namespace tovalen {
namespace {

// The recursion goes at most `levels` deep: below that every container already counts as too deep.
bool nested_deeper_than(const json& value, std::size_t levels) {
  if (!value.is_structured()) return false;
  if (levels == 0) return true;
  for (const json& child : value) {
    if (nested_deeper_than(child, levels - 1)) return true;
  }
  return false;
}

}  // namespace

Status check_params_depth(const json& params) {
  if (nested_deeper_than(params, kMaxParamsDepth)) {
    return json_error("参数嵌套超过 " + std::to_string(kMaxParamsDepth) + " 层");
  }
  return ok_status();
}

CoreError out_of_memory_error(std::string_view action_id) {
  return internal_error("out_of_memory", "内存不足，动作 " + std::string(action_id) + " 未能完成");
}

}  // namespace tovalen

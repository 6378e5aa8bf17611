// What stands around every action call: parameters nested too deep are refused before the
// action runs, and memory running out inside it ends the call with an error, not the process.
#pragma once

#include <cstddef>
#include <new>
#include <stdexcept>
#include <string_view>

#include "lib/json_text.h"
#include "lib/result.h"

namespace tovalen {

// Deeper than any parameter an action reads, and shallow enough that every later step over a
// value (copies, comparisons, the pretty text whose indentation grows with the depth) stays
// small. The parameter value itself is the first level.
inline constexpr std::size_t kMaxParamsDepth = 256;

// bad_json "JSON 解析失败：参数嵌套超过 256 层" when arrays and objects in `params` nest deeper
// than kMaxParamsDepth. Looks no deeper than that, whatever the value holds.
Status check_params_depth(const json& params);

// internal out_of_memory "内存不足，动作 {} 未能完成".
CoreError out_of_memory_error(std::string_view action_id);

// `run()` (a Result) once `params` passed check_params_depth. A std::bad_alloc or
// std::length_error (a size beyond what can be allocated) thrown by it becomes
// out_of_memory_error: by then the unwinding has given back what the action held.
template <class Run>
auto guarded_call(std::string_view action_id, const json& params, Run&& run) -> decltype(run()) {
  if (Status depth = check_params_depth(params); !depth) return std::move(depth).error();
  try {
    return run();
  } catch (const std::bad_alloc&) {
    return out_of_memory_error(action_id);
  } catch (const std::length_error&) {
    return out_of_memory_error(action_id);
  }
}

}  // namespace tovalen

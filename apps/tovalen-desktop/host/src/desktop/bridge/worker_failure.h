// The reduced failure envelope of tovalen_call and the description of a worker that failed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lib/json_text.h"

namespace tovalen::desktop {

// {error {class, code, message}, ok false}: no version, tool, action_id or details.
json reduced_failure(std::string_view error_class, std::string_view code, std::string message);

// "task {number} panicked with message {message quoted}" (quotes, backslashes and control
// characters escaped), or "task {number} panicked" when there is no message.
std::string task_panicked(std::uint64_t task_number, const std::string* message);

// "task {number} was cancelled".
std::string task_cancelled(std::uint64_t task_number);

// {internal, desktop_worker_failed, "后台任务异常终止：{description}"}.
json worker_failed(const std::string& description);

// The answer of a call given up because the user left its file (CallCancelled): not a failure,
// and nothing the page shows, but an answer all the same, in the same form and wholly Chinese:
// {internal, desktop_worker_failed, "后台任务已取消：已打开另一个文件，不再需要这次检查"}.
json call_given_up();

}  // namespace tovalen::desktop

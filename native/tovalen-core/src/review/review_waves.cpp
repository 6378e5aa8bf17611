/*
 * Runs each wave's batches on their own threads. Each worker writes only to its own slot in
 * `outcomes`, so no locking is needed. The outcomes are read only after every thread of the wave
 * has been joined. Issues are then appended to `merged` wave by wave.
 */
#include "review/review_waves.h"

#include <optional>
#include <system_error>
#include <thread>

namespace tovalen {
namespace {

using Outcome = std::optional<Result<std::vector<Issue>>>;  // none: the worker ended abnormally

CoreError worker_panicked() { return internal_error("ai_worker_panicked", "AI 审校工作线程异常终止"); }

}  // namespace

Result<std::vector<Issue>> send_in_waves(const std::vector<ShadowDoc>& batches, const BatchSender& send) {
  std::vector<Issue> merged;
  for (std::size_t first = 0; first < batches.size(); first += REVIEW_WAVE_SIZE) {
    const std::size_t count = std::min(REVIEW_WAVE_SIZE, batches.size() - first);
    std::vector<Outcome> outcomes(count);
    std::vector<std::thread> workers;
    std::optional<std::string> start_failure;
    for (std::size_t k = 0; k < count; ++k) {
      try {
        // Capturing the batch and slot by reference holds because every thread is joined before
        // `outcomes` goes out of scope.
        workers.emplace_back([&send, &batch = batches[first + k], &slot = outcomes[k]] {
          try {
            slot.emplace(send(batch));
          } catch (...) {
            slot.reset();
          }
        });
      } catch (const std::system_error& e) {
        start_failure = e.what();
        break;
      }
    }
    // Threads that did start are joined even after a start failure, since destroying a joinable
    // std::thread terminates the program.
    for (std::thread& worker : workers) worker.join();
    if (start_failure) return internal_error("ai_worker_start_failed", "无法启动 AI 审校工作线程：" + *start_failure);

    for (Outcome& outcome : outcomes) {
      if (!outcome) return worker_panicked();
      // The first failing batch's error is returned, and issues already merged from earlier
      // batches are dropped.
      if (!*outcome) return std::move(*outcome).error();
      for (Issue& issue : outcome->value()) merged.push_back(std::move(issue));
    }
  }
  return merged;
}

}  // namespace tovalen

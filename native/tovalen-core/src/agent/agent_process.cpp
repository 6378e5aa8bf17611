#include "agent/agent_process.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "agent/output_capture.h"
#include "platform/process.h"
#include "platform/process_tree.h"

namespace tovalen {
namespace {

using Clock = std::chrono::steady_clock;

// The agent's two readers and the writer of its work order. Each thread owns its pipe end;
// results are handed over under the lock and read after the join. Destruction stops and joins
// whatever still runs, so no way out leaves a thread behind.
class Transfers {
 public:
  explicit Transfers(platform::StopSignal& stop) : stop_(stop) {}
  ~Transfers() { stop_and_join(); }
  Transfers(const Transfers&) = delete;
  Transfers& operator=(const Transfers&) = delete;

  // Throws std::system_error when a thread cannot be started.
  void start(platform::ChildProcess& child, std::string_view work_order) {
    launch(stdout_reader_, [this, pipe = std::move(child.stdout_pipe)]() mutable {
      std::string text = read_pipe_to_string(std::move(pipe), stop_);
      finish([&] { stdout_text_ = std::move(text); });
    });
    launch(stderr_reader_, [this, pipe = std::move(child.stderr_pipe)]() mutable {
      std::string text = read_pipe_to_string(std::move(pipe), stop_);
      finish([&] { stderr_text_ = std::move(text); });
    });
    launch(writer_, [this, pipe = std::move(child.stdin_pipe), work_order]() mutable {
      platform::PipeWriteOutcome result = platform::write_pipe(pipe, work_order, stop_);
      pipe.close();  // the agent sees the end of its order
      finish([&] {
        write_error_ = result.error;
        writer_done_ = true;
      });
    });
  }

  bool writer_failed() {
    std::lock_guard lock(mutex_);
    return writer_done_ && write_error_.has_value();
  }

  // True when every thread ended before `deadline`.
  bool wait_until(Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    auto all_done = [this] { return running_ == 0; };
    if (deadline == Clock::time_point::max()) {
      cv_.wait(lock, all_done);
      return true;
    }
    return cv_.wait_until(lock, deadline, all_done);
  }

  void stop_and_join() {
    stop_.raise();
    for (std::thread* t : {&stdout_reader_, &stderr_reader_, &writer_}) {
      if (t->joinable()) t->join();
    }
  }

  // Read after stop_and_join().
  std::optional<platform::IoError> write_error() const { return write_error_; }
  std::string take_stdout() { return std::move(stdout_text_); }
  std::string take_stderr() { return std::move(stderr_text_); }

 private:
  template <class Body>
  void launch(std::thread& slot, Body body) {
    {
      std::lock_guard lock(mutex_);
      ++running_;
    }
    try {
      slot = std::thread(std::move(body));
    } catch (...) {
      finish([] {});
      throw;
    }
  }

  template <class Store>
  void finish(Store store) {
    {
      std::lock_guard lock(mutex_);
      store();
      --running_;
    }
    cv_.notify_all();
  }

  platform::StopSignal& stop_;
  std::mutex mutex_;
  std::condition_variable cv_;
  int running_ = 0;
  std::thread stdout_reader_, stderr_reader_, writer_;
  std::string stdout_text_, stderr_text_;
  std::optional<platform::IoError> write_error_;
  bool writer_done_ = false;
};

CoreError stdin_failed(const platform::IoError& error) {
  return internal_error("agent_stdin_failed", "向 Agent 发送工单失败：" + error.message());
}

}  // namespace

Clock::time_point deadline_after(Clock::time_point now, std::uint64_t seconds) {
  const auto room = std::chrono::duration_cast<std::chrono::seconds>(Clock::time_point::max() - now).count();
  if (room <= 0 || seconds >= static_cast<std::uint64_t>(room)) return Clock::time_point::max();
  return now + std::chrono::seconds(static_cast<std::int64_t>(seconds));
}

Result<AgentOutcome> run_agent_program(const std::string& program, std::string_view shown_program,
                                       const std::vector<std::string>& args, const std::string& cwd,
                                       std::string_view work_order, std::uint64_t limit_secs) {
  platform::StopSignal stop;
  if (!stop.valid()) return internal_error("agent_capture_failed", "无法准备读取 Agent 输出的管道");

  // Set before the agent exists, so that not even its first orphan can slip away to init.
  (void)platform::become_subreaper();
  auto started = platform::start_process(program, args, cwd);
  if (const auto* err = std::get_if<platform::IoError>(&started)) {
    return internal_error("agent_spawn_failed", std::string(shown_program) + "：" + err->message());
  }
  platform::ChildProcess child = std::move(std::get<platform::ChildProcess>(started));
  platform::ProcessTree tree(child.pid);

  Transfers transfers(stop);
  try {
    transfers.start(child, work_order);
  } catch (const std::system_error& e) {
    tree.stop();
    transfers.stop_and_join();
    return internal_error("agent_capture_failed", std::string("无法启动读取 Agent 输出的线程：") + e.what());
  }

  const Clock::time_point deadline = deadline_after(Clock::now(), limit_secs);
  AgentOutcome outcome;
  for (;;) {
    if (transfers.writer_failed()) {
      tree.stop();
      transfers.stop_and_join();
      return stdin_failed(*transfers.write_error());
    }
    tree.observe();
    const auto status = platform::try_wait(child.pid);
    if (const auto* err = std::get_if<platform::IoError>(&status)) {
      transfers.stop_and_join();  // the agent is not touched: its state is unknown
      return internal_error("agent_wait_failed", err->message());
    }
    const auto& state = std::get<platform::ProcessStatus>(status);
    if (state.ended) {
      outcome.exitCode = state.exit_code;
      break;
    }
    const Clock::time_point now = Clock::now();
    if (now >= deadline) {
      outcome.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::min<Clock::duration>(POLL_INTERVAL, deadline - now));
  }

  // Whatever the agent started ends with it: a process it left behind, attached or detached,
  // could otherwise still change the source after the checks that follow the run. Then the
  // pipes are read to their end, and let go at the deadline if something outside the tree
  // still holds them.
  tree.stop();
  transfers.wait_until(deadline);
  transfers.stop_and_join();
  if (!outcome.timedOut) {
    if (auto err = transfers.write_error()) return stdin_failed(*err);
  }
  outcome.stdoutText = transfers.take_stdout();
  outcome.stderrText = transfers.take_stderr();
  return outcome;
}

}  // namespace tovalen

// tovalen_call, the bridge that carries every business action to `dispatch`. Each call runs on
// a thread of its own, never on the caller's: reading its arguments, completing review.check
// with the stored settings and the decrypted key, and `dispatch` itself, which may read large
// files or wait minutes for the AI service. The answer goes back through the call's Reply from
// that thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "desktop/call.h"
#include "desktop/stores/ai_settings_store.h"
#include "lib/json_text.h"
#include "lib/pretty_json_writer.h"

namespace tovalen::desktop {

// The action core's entry as the bridge calls it: the envelope as JSON text, handed to `out` in
// pieces as it is written, so that a large answer never stands whole anywhere but in the
// buffer that goes to the page (window_dispatcher()).
using TextDispatcher = std::function<void(std::string_view action_id, const json& params, const TextSink& out)>;

// Thrown by a TextDispatcher whose call was given up (window_dispatcher(): an inspection of a
// file the user has left): the call answers call_given_up() (worker_failure.h), and nothing it
// wrote before.
struct CallCancelled {};

// An entry that answers whole values (tovalen::dispatch; tests put in their own) ...
using Dispatcher = std::function<json(std::string_view action_id, const json& params)>;
// ... made a TextDispatcher: the value's compact text, invalid UTF-8 replaced.
TextDispatcher whole_value_dispatcher(Dispatcher dispatcher);

class CallBridge {
 public:
  explicit CallBridge(TextDispatcher dispatcher);
  // Waits for the calls still running.
  ~CallBridge();
  CallBridge(const CallBridge&) = delete;
  CallBridge& operator=(const CallBridge&) = delete;

  // Starts one call and returns at once. The call rejects only for argument errors (and a
  // missing settings store); everything after that is an answer: the envelope of `dispatch`
  // unchanged, or a reduced failure envelope (ai_settings_invalid, invalid_params,
  // desktop_worker_failed). The decrypted key exists only in the call's parameters and is
  // wiped when the call ends. `settings` must outlive the bridge.
  void start(const AiSettingsStore* settings, CallPayload payload, Reply reply);

  // Runs `task` on a thread of its own, like a call, and answers its Answer through `reply`
  // from there; a task that throws, or a thread that cannot be started, rejects with
  // "后台任务异常终止：{description}". For the other commands whose work would hold the window's
  // thread.
  void run(std::function<Answer()> task, Reply reply);

  // True when no call is running any more.
  bool idle();

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void reap_finished();
  // `failed` makes the answer of a task that threw or could not start from its description.
  void run_numbered(std::uint64_t task_number, std::function<Answer()> task, Reply reply,
                    Answer (*failed)(const std::string& description));

  TextDispatcher dispatcher_;
  std::atomic<std::uint64_t> next_task_{1};
  std::mutex mutex_;
  std::list<Worker> workers_;
};

// One call from start to answer, on the calling thread (what each worker thread runs).
Answer run_tovalen_call(const AiSettingsStore* settings, CallPayload payload, const TextDispatcher& dispatcher,
                        std::uint64_t task_number);

}  // namespace tovalen::desktop

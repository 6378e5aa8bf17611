/*
 * Runs each tovalen_call, and other long commands, on a worker thread and sends the outcome
 * through the caller's Reply from that thread. start and run both go through run_numbered, which
 * starts one thread per task and records it in workers_ with a shared done flag, under mutex_.
 * Finished threads are joined on each new task and in idle; the destructor joins the rest. On the
 * worker, run_tovalen_call reads action and params, fills in review.check's service from the
 * store, and hands off to guarded_dispatch, which turns any exception into a failure envelope with
 * the key masked.
 */
#include "desktop/bridge/tovalen_call.h"

#include <exception>
#include <system_error>

#include "action/action_table.h"
#include "desktop/bridge/answer_text.h"
#include "desktop/bridge/worker_failure.h"
#include "desktop/commands/call_args.h"
#include "lib/secret_text.h"

namespace tovalen::desktop {
namespace {

constexpr std::string_view kCommand = "tovalen_call";

// Overwrites the key that review.check's completion put into the parameters.
void wipe_service_key(json& params) {
  if (!params.is_object()) return;
  const auto service = params.find("service");
  if (service == params.end() || !service->is_object()) return;
  const auto key = service->find("apiKey");
  if (key != service->end() && key->is_string()) wipe(key->get_ref<json::string_t&>());
}

// Wipes the key whichever way the call leaves.
struct KeyWiper {
  json& params;
  ~KeyWiper() { wipe_service_key(params); }
};

// Every occurrence of the key in a text that leaves the worker, replaced.
std::string without_key(std::string text, std::string_view key) {
  if (key.empty()) return text;
  // The next search starts past the inserted mask, so a key that could match inside "***" is never
  // matched again. Example: key "sk-1" in "x sk-1 y sk-1" gives "x *** y ***".
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 3)) {
    text.replace(at, key.size(), "***");
  }
  return text;
}

// dispatch, with an exception that escapes it contained as the failure of this one task (what
// was written of the answer before is dropped). Its message is the bridge's own text, so the
// key that the parameters carry is taken out of it.
Answer guarded_dispatch(const TextDispatcher& dispatcher, std::string_view action, const json& params,
                        std::uint64_t task_number, std::string_view key) {
  AnswerText text;
  try {
    // Pieces pile up in `text` and become the Answer only when the dispatcher returns normally;
    // each catch below clears them, so a half-written answer never leaves.
    dispatcher(action, params, [&text](std::string_view piece) { text.add(piece); });
    return std::move(text).resolve();
  } catch (const CallCancelled&) {
    text.clear();
    return resolve_json(call_given_up());
  } catch (const std::exception& e) {
    text.clear();
    // The exception text may quote the parameters, so the key is masked before it becomes part of
    // the answer.
    const std::string message = without_key(e.what(), key);
    return resolve_json(worker_failed(task_panicked(task_number, &message)));
  } catch (...) {
    text.clear();
    // An exception that is not a std::exception has no message, so the failure carries only the
    // task number.
    return resolve_json(worker_failed(task_panicked(task_number, nullptr)));
  }
}

}  // namespace

TextDispatcher whole_value_dispatcher(Dispatcher dispatcher) {
  // The whole value is resolved and handed to `out` in a single piece.
  return [dispatcher = std::move(dispatcher)](std::string_view action, const json& params, const TextSink& out) {
    out(resolve_json(dispatcher(action, params)).text);
  };
}

Answer run_tovalen_call(const AiSettingsStore* settings, CallPayload payload, const TextDispatcher& dispatcher,
                        std::uint64_t task_number) {
  // A missing store rejects before any argument is read.
  if (settings == nullptr) return Reject{state_not_managed_text("settings", kCommand)};
  CallArgs args(kCommand, payload);
  Outcome<std::string> action = args.text("action");
  // Argument errors are Rejects, not envelopes; everything past this point answers with an
  // envelope.
  if (auto* rejection = std::get_if<Rejection>(&action)) return Reject{std::move(rejection->message)};
  Outcome<json> params_read = args.value("params");
  if (auto* rejection = std::get_if<Rejection>(&params_read)) return Reject{std::move(rejection->message)};
  json params = std::move(std::get<json>(params_read));
  const std::string& action_id = std::get<std::string>(action);

  // Declared after `params`, so it is destroyed first and wipes the key after guarded_dispatch has
  // returned, on every return path.
  KeyWiper wiper{params};
  // A view into the key held in `params`, used only for masking; it stays empty for other actions,
  // and without_key then returns texts unchanged.
  std::string_view key;
  // Only the exact action id is completed; the tests show that case or space variants pass through
  // untouched.
  if (action_id == action::id::kReviewCheck) {
    // Settings and key first, then the shape of the parameters.
    json service;
    // Wipes the key from the local copy if the call returns before the move into `params`.
    KeyWiper service_wiper{service};
    // Settings are checked before the shape of `params`, so without a stored key even an array
    // answers ai_settings_invalid.
    if (auto message = settings->fill_service(service)) {
      return resolve_json(reduced_failure("input", "ai_settings_invalid", std::move(*message)));
    }
    if (!params.is_object()) {
      return resolve_json(reduced_failure("input", "invalid_params", "审校参数必须是对象"));
    }
    // Replaces any service the page sent, including a page-supplied apiKey.
    params["service"] = std::move(service);
    key = params["service"]["apiKey"].get_ref<const json::string_t&>();
  }
  return guarded_dispatch(dispatcher, action_id, params, task_number, key);
}

CallBridge::CallBridge(TextDispatcher dispatcher) : dispatcher_(std::move(dispatcher)) {}

CallBridge::~CallBridge() {
  // The list is swapped out under the lock and joined without it, so each call still running sends
  // its reply before the bridge is gone.
  std::list<Worker> running;
  {
    std::lock_guard lock(mutex_);
    running.swap(workers_);
  }
  for (Worker& w : running) w.thread.join();
}

void CallBridge::reap_finished() {
  std::list<Worker> finished;
  {
    std::lock_guard lock(mutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
      auto next = std::next(it);
      // splice moves the node without copying its thread; `next` is taken first because the node
      // leaves workers_.
      if (it->done->load()) finished.splice(finished.end(), workers_, it);
      it = next;
    }
  }
  for (Worker& w : finished) w.thread.join();
}

bool CallBridge::idle() {
  // Reaps first, so threads that have finished no longer count as running.
  reap_finished();
  std::lock_guard lock(mutex_);
  return workers_.empty();
}

void CallBridge::start(const AiSettingsStore* settings, CallPayload payload, Reply reply) {
  // Atomic, so concurrent starts get distinct numbers; the first is 1.
  const std::uint64_t task_number = next_task_++;
  // Held by a shared_ptr so the lambda stays copyable for std::function; the payload is moved out
  // once, when the task runs.
  auto taken = std::make_shared<CallPayload>(std::move(payload));
  run_numbered(
      task_number,
      [this, settings, taken, task_number] {
        return run_tovalen_call(settings, std::move(*taken), dispatcher_, task_number);
      },
      std::move(reply), [](const std::string& description) -> Answer { return resolve_json(worker_failed(description)); });
}

void CallBridge::run(std::function<Answer()> task, Reply reply) {
  run_numbered(next_task_++, std::move(task), std::move(reply),
               [](const std::string& description) -> Answer { return Reject{"后台任务异常终止：" + description}; });
}

void CallBridge::run_numbered(std::uint64_t task_number, std::function<Answer()> task, Reply reply,
                              Answer (*failed)(const std::string& description)) {
  reap_finished();
  struct Pending {
    std::function<Answer()> task;
    Reply reply;
  };
  // Shared so that the reply is still reachable here if the thread cannot be created.
  auto pending = std::make_shared<Pending>(Pending{std::move(task), std::move(reply)});
  auto done = std::make_shared<std::atomic<bool>>(false);
  // The lock covers both thread creation and the push, so reap_finished sees each worker only once
  // it is listed.
  std::lock_guard lock(mutex_);
  try {
    std::thread thread([pending, done, task_number, failed] {
      Answer answer = [&]() -> Answer {
        try {
          return pending->task();
        } catch (...) {  // outside dispatch: the completion itself failed (memory, a thread)
          // Reached only when something outside guarded_dispatch throws, such as the argument
          // reading or the settings completion.
          return failed(task_panicked(task_number, nullptr));
        }
      }();
      pending->reply(std::move(answer));
      // Set only after the reply is sent, so a reaped thread's join returns almost at once.
      done->store(true);
    });
    workers_.push_back(Worker{std::move(thread), done});
  } catch (const std::system_error&) {
    pending->reply(failed(task_cancelled(task_number)));
  }
}

}  // namespace tovalen::desktop

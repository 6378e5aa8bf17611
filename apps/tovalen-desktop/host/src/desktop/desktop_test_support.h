// Test support: one call through desktop_invoke_handler, waited for, with its answer in a form
// a table can hold.
#pragma once

#include <chrono>
#include <future>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

#include "desktop/invoke_handler.h"

namespace tovalen::desktop::testing {

struct Answered {
  enum class Kind { Json, Bytes, Reject, NotFound, NoAnswer } kind = Kind::NoAnswer;
  std::string text;               // the JSON text, the bytes, the rejection or not-found text
  bool before_return = false;     // the reply came before the handler returned
  bool on_callers_thread = false;  // the reply came from the thread that called the handler
};

inline const char* kind_name(Answered::Kind k) {
  switch (k) {
    case Answered::Kind::Json: return "json";
    case Answered::Kind::Bytes: return "bytes";
    case Answered::Kind::Reject: return "reject";
    case Answered::Kind::NotFound: return "not found";
    default: return "no answer";
  }
}

inline Answered to_answered(Answer answer) {
  Answered out;
  if (auto* j = std::get_if<ResolveJson>(&answer)) {
    out.kind = Answered::Kind::Json;
    out.text = j->text;
  } else if (auto* large = std::get_if<ResolveLargeJson>(&answer)) {
    out.kind = Answered::Kind::Json;
    out.text = std::string(large->text.view());
  } else if (auto* b = std::get_if<ResolveBytes>(&answer)) {
    out.kind = Answered::Kind::Bytes;
    out.text = std::string(b->bytes.view());
  } else {
    out.kind = Answered::Kind::Reject;
    out.text = std::get<Reject>(answer).message;
  }
  return out;
}

// Starts the call and hands back the future of its answer; none when the name was not handled.
// `replied_from`, when given, receives the id of the thread the reply came from.
inline std::optional<std::future<Answer>> start_call(DesktopState& state, std::string_view command, CallPayload payload,
                                                     std::shared_ptr<std::thread::id> replied_from = nullptr) {
  auto promise = std::make_shared<std::promise<Answer>>();
  std::future<Answer> future = promise->get_future();
  const bool handled = desktop_invoke_handler(state, command, std::move(payload), Reply([promise, replied_from](Answer a) {
                                                if (replied_from) *replied_from = std::this_thread::get_id();
                                                promise->set_value(std::move(a));
                                              }));
  if (!handled) return std::nullopt;
  return future;
}

inline Answered call(DesktopState& state, std::string_view command, CallPayload payload) {
  auto replied_from = std::make_shared<std::thread::id>();
  std::optional<std::future<Answer>> future = start_call(state, command, std::move(payload), replied_from);
  if (!future) return Answered{Answered::Kind::NotFound, command_not_found_text(command), true, true};
  const bool before_return = future->wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  if (future->wait_for(std::chrono::seconds(60)) != std::future_status::ready) return {};
  Answered out = to_answered(future->get());
  out.before_return = before_return;
  out.on_callers_thread = *replied_from == std::this_thread::get_id();
  return out;
}

}  // namespace tovalen::desktop::testing

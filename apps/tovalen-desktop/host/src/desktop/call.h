// One call of the page to a desktop command, as the window layer hands it over: the argument
// payload in, exactly one answer out.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "desktop/platform/byte_buffer.h"
#include "lib/json_text.h"

namespace tovalen::desktop {

// The page's arguments: the argument object, or a raw byte body (which no command accepts).
struct RawBody {
  std::string bytes;
};
using CallPayload = std::variant<json, RawBody>;

// Resolve with a JSON value, given as the JSON text to send.
struct ResolveJson {
  std::string text;
};
// Resolve with a JSON value whose text was written into a shared byte buffer: a large answer,
// handed to the page as it was written.
struct ResolveLargeJson {
  platform::ByteBuffer text;
};
// Resolve with raw bytes (the page receives an array buffer).
struct ResolveBytes {
  platform::ByteBuffer bytes;
};
// Reject with a text (the window layer sends it as a JSON string).
struct Reject {
  std::string message;
};
using Answer = std::variant<ResolveJson, ResolveLargeJson, ResolveBytes, Reject>;

// The answer channel of one call: a move-only callable, invoked exactly once. Synchronous
// commands invoke it before desktop_invoke_handler returns; tovalen_call invokes it later, from
// its worker thread, so the window layer must not assume the thread it is called on (it
// marshals the answer to its main loop).
class Reply {
 public:
  Reply() = default;
  template <class Fn>
  explicit Reply(Fn fn) : target_(std::make_unique<Model<Fn>>(std::move(fn))) {}

  explicit operator bool() const { return target_ != nullptr; }

  // Answers the call; the Reply is empty afterwards.
  void operator()(Answer answer) {
    std::unique_ptr<Concept> target = std::move(target_);
    if (target) target->call(std::move(answer));
  }

 private:
  struct Concept {
    virtual ~Concept() = default;
    virtual void call(Answer answer) = 0;
  };
  template <class Fn>
  struct Model final : Concept {
    explicit Model(Fn f) : fn(std::move(f)) {}
    void call(Answer answer) override { fn(std::move(answer)); }
    Fn fn;
  };
  std::unique_ptr<Concept> target_;
};

// A JSON value as the text of a ResolveJson (compact; a text that is not valid UTF-8 has its
// bad bytes replaced rather than failing the answer).
ResolveJson resolve_json(const json& value);

}  // namespace tovalen::desktop

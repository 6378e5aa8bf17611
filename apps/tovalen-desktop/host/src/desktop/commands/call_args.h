// The argument rules of the command handler: each argument is looked up under its exact key in
// the page's argument object (other keys are ignored), and the first one that is missing,
// mistyped or cannot be read from a raw byte body rejects the call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/call.h"
#include "desktop/rejection.h"

namespace tovalen::desktop {

// "invalid args `{key}` for command `{command}`: {detail}"
std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view detail);
// "command {command} missing required key {key}"
std::string missing_key_text(std::string_view command, std::string_view key);
// "command {command} expected a value for key {key} but the IPC call used a bytes payload"
std::string bytes_payload_text(std::string_view command, std::string_view key);
// "state not managed for field `{state}` on command `{command}`. You must call `.manage()`
// before using this command"
std::string state_not_managed_text(std::string_view state, std::string_view command);

class CallArgs {
 public:
  CallArgs(std::string_view command, CallPayload& payload) : command_(command), payload_(payload) {}

  // A required JSON string.
  Outcome<std::string> text(std::string_view key) const;
  // A JSON string, or none for a missing key or JSON null.
  Outcome<std::optional<std::string>> optional_text(std::string_view key) const;
  // A whole number that fits 64 bits unsigned, or none for a missing key or JSON null.
  Outcome<std::optional<std::uint64_t>> optional_count(std::string_view key) const;
  // A required value of any JSON type (moved out of the payload).
  Outcome<json> value(std::string_view key);
  // A required value, left in the payload for a reader of its own; `read_error` wraps that
  // reader's error text in the same rejection form.
  Outcome<json*> member(std::string_view key);
  Rejection read_error(std::string_view key, std::string_view detail) const;

 private:
  // The member, none when the key is absent (or the arguments are not an object), or the
  // rejection for a raw byte body.
  Outcome<json*> find(std::string_view key) const;

  std::string_view command_;
  CallPayload& payload_;
};

}  // namespace tovalen::desktop

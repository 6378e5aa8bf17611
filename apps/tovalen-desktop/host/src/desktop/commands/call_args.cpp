/*
 * Formats the command handler's rejection texts and reads typed arguments from a CallPayload held
 * by reference. Every reader goes through find. find rejects a raw byte body, returns null for an
 * absent key or non-object arguments, and otherwise points into the payload. The readers then turn
 * null into a missing-key rejection or an empty optional, and check the JSON type. value moves the
 * member out, so a later read of the same key sees a moved-from value.
 */
#include "desktop/commands/call_args.h"

#include "desktop/json_type_text.h"

namespace tovalen::desktop {

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view detail) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(detail);
}

std::string missing_key_text(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string bytes_payload_text(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " expected a value for key " + std::string(key) +
         " but the IPC call used a bytes payload";
}

std::string state_not_managed_text(std::string_view state, std::string_view command) {
  return "state not managed for field `" + std::string(state) + "` on command `" + std::string(command) +
         "`. You must call `.manage()` before using this command";
}

Rejection CallArgs::read_error(std::string_view key, std::string_view detail) const {
  return Rejection{invalid_args_text(key, command_, detail)};
}

Outcome<json*> CallArgs::find(std::string_view key) const {
  if (std::holds_alternative<RawBody>(payload_)) return read_error(key, bytes_payload_text(command_, key));
  json& args = std::get<json>(payload_);
  // Arguments that are not an object read as absent for every key, so a required key reports
  // missing rather than a type error.
  if (!args.is_object()) return static_cast<json*>(nullptr);
  const auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

Outcome<json*> CallArgs::member(std::string_view key) {
  Outcome<json*> found = find(key);
  // Only an absent key becomes the missing-key rejection; a raw-body rejection or a found member
  // passes through unchanged.
  if (auto* value = std::get_if<json*>(&found); value && *value == nullptr) {
    return read_error(key, missing_key_text(command_, key));
  }
  return found;
}

Outcome<std::string> CallArgs::text(std::string_view key) const {
  Outcome<json*> found = find(key);
  if (auto* rejection = std::get_if<Rejection>(&found)) return std::move(*rejection);
  const json* value = std::get<json*>(found);
  if (value == nullptr) return read_error(key, missing_key_text(command_, key));
  if (!value->is_string()) return read_error(key, json_type_error(*value, "a string"));
  return value->get<std::string>();
}

Outcome<std::optional<std::string>> CallArgs::optional_text(std::string_view key) const {
  Outcome<json*> found = find(key);
  if (auto* rejection = std::get_if<Rejection>(&found)) return std::move(*rejection);
  const json* value = std::get<json*>(found);
  // Here JSON null counts as absent, whereas text rejects null as not a string.
  if (value == nullptr || value->is_null()) return std::optional<std::string>();
  if (!value->is_string()) return read_error(key, json_type_error(*value, "a string"));
  return std::optional<std::string>(value->get<std::string>());
}

Outcome<std::optional<std::uint64_t>> CallArgs::optional_count(std::string_view key) const {
  Outcome<json*> found = find(key);
  if (auto* rejection = std::get_if<Rejection>(&found)) return std::move(*rejection);
  const json* value = std::get<json*>(found);
  if (value == nullptr || value->is_null()) return std::optional<std::uint64_t>();
  // A negative integer fails this check, so -1 is rejected as not u64 instead of wrapping to a
  // huge count; a float fails too.
  const bool whole = value->is_number_unsigned() || (value->is_number_integer() && value->get<std::int64_t>() >= 0);
  if (!whole) return read_error(key, json_type_error(*value, "u64"));
  return std::optional<std::uint64_t>(value->get<std::uint64_t>());
}

Outcome<json> CallArgs::value(std::string_view key) {
  Outcome<json*> found = member(key);
  if (auto* rejection = std::get_if<Rejection>(&found)) return std::move(*rejection);
  return std::move(*std::get<json*>(found));
}

}  // namespace tovalen::desktop

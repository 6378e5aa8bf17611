#include "desktop/invoke_handler.h"

#include "desktop/commands/call_args.h"
#include "desktop/commands/file_bytes.h"
#include "desktop/commands/info_commands.h"
#include "desktop/commands/output_naming.h"
#include "lib/secret_text.h"

namespace tovalen::desktop {
namespace {

Answer rejected(Rejection rejection) { return Reject{std::move(rejection.message)}; }

// Reads the required text argument `key`, or leaves the rejection in `answer`.
bool read_text(CallArgs& args, std::string_view key, std::string& out, Answer& answer) {
  Outcome<std::string> read = args.text(key);
  if (auto* rejection = std::get_if<Rejection>(&read)) {
    answer = rejected(std::move(*rejection));
    return false;
  }
  out = std::move(std::get<std::string>(read));
  return true;
}

Answer ai_settings_set(const AiSettingsStore& store, CallArgs& args) {
  constexpr std::string_view kKey = "input";
  Outcome<json*> member = args.member(kKey);
  if (auto* rejection = std::get_if<Rejection>(&member)) return rejected(std::move(*rejection));
  json& value = *std::get<json*>(member);
  std::variant<AiSettingsInput, std::string> input = read_ai_settings_input(value);
  // The reader takes the key out of the page's value; one it did not reach (an earlier member
  // failed) is wiped there, whatever comes next.
  if (value.is_object()) {
    if (auto key = value.find("apiKey"); key != value.end() && key->is_string()) wipe(key->get_ref<json::string_t&>());
  }
  if (auto* error = std::get_if<std::string>(&input)) return rejected(args.read_error(kKey, *error));
  Outcome<json> view = store.save(std::get<AiSettingsInput>(input));
  if (auto* rejection = std::get_if<Rejection>(&view)) return rejected(std::move(*rejection));
  return resolve_json(std::get<json>(view));
}

Answer next_output(CallArgs& args) {
  Answer answer;
  std::string path;
  if (!read_text(args, "path", path, answer)) return answer;
  Outcome<std::string> free_path = next_available_output(path);
  if (auto* rejection = std::get_if<Rejection>(&free_path)) return rejected(std::move(*rejection));
  return resolve_json(json(std::get<std::string>(free_path)));
}

// The whole file, or with `head` only its first bytes and its size (read_file_head).
Answer file_bytes(CallArgs& args) {
  Answer answer;
  std::string path;
  if (!read_text(args, "path", path, answer)) return answer;
  Outcome<std::optional<std::uint64_t>> head = args.optional_count("head");
  if (auto* rejection = std::get_if<Rejection>(&head)) return rejected(std::move(*rejection));
  const std::optional<std::uint64_t> count = std::get<std::optional<std::uint64_t>>(head);
  Outcome<platform::ByteBuffer> bytes = count ? read_file_head(path, *count) : read_file_bytes(path);
  if (auto* rejection = std::get_if<Rejection>(&bytes)) return rejected(std::move(*rejection));
  return ResolveBytes{std::move(std::get<platform::ByteBuffer>(bytes))};
}

Answer kv_get(AnnotationStore& store, CallArgs& args) {
  Answer answer;
  std::string key;
  if (!read_text(args, "key", key, answer)) return answer;
  const std::optional<std::string> value = store.get(key);
  return resolve_json(value ? json(*value) : json(nullptr));
}

// Answers null, or once, after the save that moved a damaged store file aside, the text that
// tells the user so.
Answer kv_set(AnnotationStore& store, CallArgs& args) {
  Answer answer;
  std::string key;
  if (!read_text(args, "key", key, answer)) return answer;
  Outcome<std::optional<std::string>> value = args.optional_text("value");
  if (auto* rejection = std::get_if<Rejection>(&value)) return rejected(std::move(*rejection));
  if (auto failure = store.set(key, std::move(std::get<std::optional<std::string>>(value)))) {
    return rejected(std::move(*failure));
  }
  const std::optional<std::string> notice = store.take_notice();
  return resolve_json(notice ? json(*notice) : json(nullptr));
}

// Every command but tovalen_call, by its index in DESKTOP_COMMANDS; the state is checked first.
Answer run_sync(DesktopState& state, std::size_t index, std::string_view command, CallPayload& payload) {
  CallArgs args(command, payload);
  const auto missing = [&](std::string_view field) { return Reject{state_not_managed_text(field, command)}; };
  switch (index) {
    case 1:
      if (!state.settings) return missing("settings");
      return resolve_json(state.settings->view());
    case 2:
      if (!state.settings) return missing("settings");
      return ai_settings_set(*state.settings, args);
    case 3:
      return resolve_json(tovalen_actions_answer());
    case 4:
      if (!state.initial_file) return missing("state");
      return resolve_json(initial_file_answer(state.initial_file->path));
    case 5:
      return next_output(args);
    case 6:
      return file_bytes(args);
    case 7:
      if (!state.annotations) return missing("store");
      return kv_get(*state.annotations, args);
    default:
      if (!state.annotations) return missing("store");
      return kv_set(*state.annotations, args);
  }
}

}  // namespace

std::string command_not_found_text(std::string_view command) {
  return "Command " + std::string(command) + " not found";
}

bool desktop_invoke_handler(DesktopState& state, std::string_view command, CallPayload payload, Reply&& reply) {
  std::size_t index = 0;
  while (index < DESKTOP_COMMANDS.size() && DESKTOP_COMMANDS[index] != command) ++index;
  if (index == DESKTOP_COMMANDS.size()) return false;
  if (index == 0) {
    state.bridge.start(state.settings.get(), std::move(payload), std::move(reply));
    return true;
  }
  // The annotation store may wait for another process's lock and rewrites a store of any size:
  // its calls go to its lane, in the order they came (a missing store is answered below).
  if ((command == "kv_get" || command == "kv_set") && state.annotations) {
    auto taken = std::make_shared<CallPayload>(std::move(payload));
    auto task = [&state, index, command = DESKTOP_COMMANDS[index], taken] {
      return run_sync(state, index, command, *taken);
    };
    state.annotation_lane.post(std::move(task), std::move(reply));
    return true;
  }
  if (command == "read_file_bytes") {
    // Up to 512 MiB from a disk: read beside the window's thread, which draws the page's frames.
    auto taken = std::make_shared<CallPayload>(std::move(payload));
    state.bridge.run(
        [taken] {
          CallArgs args("read_file_bytes", *taken);
          return file_bytes(args);
        },
        std::move(reply));
    return true;
  }
  Reply answer_to = std::move(reply);
  answer_to(run_sync(state, index, command, payload));
  return true;
}

}  // namespace tovalen::desktop

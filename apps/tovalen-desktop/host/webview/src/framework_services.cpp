/*
 * Turns one framework-service call from the page into a dialog or path-opener request and then
 * into an answer. serve_framework_call checks the allow-list first and picks a branch by the full
 * command text. It reads the JSON argument object with read_arguments, pulls each field through
 * the small readers below, and hands a request plus a callback to the service. Every branch, and
 * every rejection before it, calls `answer` exactly once. The service callbacks turn a
 * DialogResult or an error text into a CallAnswer through reject and resolve.
 */
#include "framework_services.h"

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "allow_list.h"

namespace tovalen::webview {
namespace {

using nlohmann::json;

// Rejections carry the bare text; ipc_answer_response later wraps it as a JSON string.
CallAnswer reject(std::string text) { return CallAnswer{CallAnswer::Reject, std::move(text), {}}; }
// Dumps compactly (indent -1) without escaping non-ASCII, so "合同" stays UTF-8 in the answer. The
// replace handler substitutes invalid UTF-8 instead of throwing.
CallAnswer resolve(const json& value) {
  return CallAnswer{CallAnswer::Json, value.dump(-1, ' ', false, json::error_handler_t::replace), {}};
}

// Used only to word error texts: "plugin:dialog|open" gives "open", and a command without a bar
// gives an empty text.
std::string operation_of(std::string_view command) {
  const std::size_t bar = command.find('|');
  return bar == std::string_view::npos ? std::string() : std::string(command.substr(bar + 1));
}

// E.g. key "path", operation "open_path" and why "invalid type: number, expected a string" give
// the text the tests expect.
std::string invalid_args(std::string_view key, std::string_view operation, std::string_view why) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(operation) + "`: " + std::string(why);
}

// The argument object, or the "invalid args" text for `first_key` when the call carries none.
struct Arguments {
  json object;
  std::optional<std::string> problem;
};

// `first_key` only names the argument in the error text; nothing is looked up here. A bytes
// payload is refused before any parsing.
Arguments read_arguments(const CallPayload& payload, std::string_view operation, std::string_view first_key) {
  if (payload.bytes) {
    return {json(), invalid_args(first_key, operation,
                                 "command " + std::string(operation) + " expected a value for key " +
                                     std::string(first_key) + " but the IPC call used a bytes payload")};
  }
  // Parsing with exceptions off yields a discarded value on malformed text, which fails is_object.
  // So broken JSON and a non-object such as "[1]" get the same rejection.
  json object = json::parse(payload.data, nullptr, false);
  if (!object.is_object()) {
    return {json(), invalid_args(first_key, operation, "the arguments are not a JSON object")};
  }
  return {std::move(object), std::nullopt};
}

// A text argument; none (and `problem` set) when it is required and missing or not a text.
std::optional<std::string> text_argument(const json& object, std::string_view key, std::string_view operation,
                                         bool required, std::optional<std::string>& problem) {
  const auto found = object.find(std::string(key));
  // An explicit null counts as absent, so {"message":null} reads as a missing required key. When
  // the key is not required, absence returns none and leaves `problem` untouched.
  if (found == object.end() || found->is_null()) {
    if (required) {
      problem = invalid_args(key, operation,
                             "command " + std::string(operation) + " missing required key " + std::string(key));
    }
    return std::nullopt;
  }
  if (!found->is_string()) {
    // Other JSON types name themselves through type_name, e.g. 5 gives "invalid type: number,
    // expected a string".
    problem = invalid_args(key, operation, std::string("invalid type: ") + found->type_name() + ", expected a string");
    return std::nullopt;
  }
  return found->get<std::string>();
}

// Lenient by design: a missing or non-array "filters" gives no filters and non-object entries are
// skipped. A filter keeps only its string extensions, and it keeps an empty name when "name" is
// absent or not text.
std::vector<FileFilter> filters_of(const json& options) {
  std::vector<FileFilter> filters;
  const auto list = options.find("filters");
  if (list == options.end() || !list->is_array()) return filters;
  for (const json& item : *list) {
    if (!item.is_object()) continue;
    FileFilter filter;
    if (const auto name = item.find("name"); name != item.end() && name->is_string()) filter.name = name->get<std::string>();
    if (const auto ext = item.find("extensions"); ext != item.end() && ext->is_array()) {
      for (const json& e : *ext) {
        if (e.is_string()) filter.extensions.push_back(e.get<std::string>());
      }
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

// Absent and non-text values both read as empty text, indistinguishable from an explicit "".
std::string optional_text(const json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Unlike optional_text, keeps absence (none) distinct from an empty path.
std::optional<std::string> optional_path(const json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// Lets open and save accept a call without "options", as a "{}" argument object does; a non-object
// value is ignored the same way.
json options_of(const json& arguments) {
  const auto found = arguments.find("options");
  return found != arguments.end() && found->is_object() ? *found : json::object();
}

// Order matters: an error rejects even when paths are set, and a cancel or an empty list resolves
// to null before any path is looked at. With paths {"/a","/b"} and as_list false, only "/a" is
// answered.
void answer_paths(const DialogResult& result, bool as_list, const AnswerCallback& answer) {
  if (result.error) return answer(reject(*result.error));
  if (result.cancelled || result.paths.empty()) return answer(resolve(nullptr));
  if (as_list) return answer(resolve(result.paths));
  answer(resolve(result.paths.front()));
}

}  // namespace

void serve_framework_call(const AppContext& context, FrameworkServices services, std::string_view window,
                          bool local_content, std::string_view command, CallPayload payload, AnswerCallback answer) {
  // The allow-list is consulted before anything is parsed, so a refused command never reaches a
  // service, whatever its arguments.
  if (!allows(context.allow_list, command, window, local_content)) return answer(reject(not_allowed_text(command)));
  const std::string operation = operation_of(command);

  // Commands are compared as whole texts. An allowed command that matches no branch falls through
  // to "not found".
  if (command == "plugin:dialog|open" || command == "plugin:dialog|save") {
    Arguments args = read_arguments(payload, operation, "options");
    if (args.problem) return answer(reject(*args.problem));
    const json options = options_of(args.object);
    if (command == "plugin:dialog|open") {
      OpenDialogRequest request;
      const auto multiple = options.find("multiple");
      // Only a JSON true turns on multiple; a missing, non-boolean or false value selects a single
      // path.
      request.multiple = multiple != options.end() && multiple->is_boolean() && multiple->get<bool>();
      request.title = optional_text(options, "title");
      request.default_path = optional_path(options, "defaultPath");
      request.filters = filters_of(options);
      // Captured by value, as is `answer`, so the callback stays usable even if the service calls
      // it after this function has returned.
      const bool as_list = request.multiple;
      return services.dialogs.open(request, [answer, as_list](DialogResult result) {
        answer_paths(result, as_list, answer);
      });
    }
    SaveDialogRequest request;
    request.title = optional_text(options, "title");
    request.default_path = optional_path(options, "defaultPath");
    request.filters = filters_of(options);
    // Save always answers a single path or null.
    return services.dialogs.save(request, [answer](DialogResult result) { answer_paths(result, false, answer); });
  }

  if (command == "plugin:dialog|confirm" || command == "plugin:dialog|message") {
    Arguments args = read_arguments(payload, operation, "message");
    if (args.problem) return answer(reject(*args.problem));
    std::optional<std::string> problem;
    // Required, so either `text` holds a value or `problem` is set; the dereference below relies
    // on that.
    std::optional<std::string> text = text_argument(args.object, "message", operation, true, problem);
    if (problem) return answer(reject(*problem));
    // A missing title reads as empty text.
    QuestionRequest request{std::move(*text), optional_text(args.object, "title")};
    if (command == "plugin:dialog|confirm") {
      return services.dialogs.confirm(request, [answer](DialogResult result) {
        // accepted becomes a JSON true or false.
        answer(result.error ? reject(*result.error) : resolve(result.accepted));
      });
    }
    return services.dialogs.message(request, [answer](DialogResult result) {
      answer(result.error ? reject(*result.error) : resolve(nullptr));
    });
  }

  if (command == "plugin:dialog|prompt") {
    Arguments args = read_arguments(payload, operation, "message");
    if (args.problem) return answer(reject(*args.problem));
    std::optional<std::string> problem;
    std::optional<std::string> text = text_argument(args.object, "message", operation, true, problem);
    if (problem) return answer(reject(*problem));
    PromptRequest request{std::move(*text), optional_text(args.object, "title"),
                          optional_text(args.object, "defaultValue")};
    return services.dialogs.prompt(request, [answer](DialogResult result) {
      if (result.error) return answer(reject(*result.error));
      // An entered empty text still resolves to "" rather than null; only an absent text means the
      // prompt was cancelled.
      answer(result.text ? resolve(*result.text) : resolve(nullptr));
    });
  }

  if (command == "plugin:opener|open_path") {
    Arguments args = read_arguments(payload, operation, "path");
    if (args.problem) return answer(reject(*args.problem));
    std::optional<std::string> problem;
    std::optional<std::string> path = text_argument(args.object, "path", operation, true, problem);
    if (problem) return answer(reject(*problem));
    // The scope check runs before the opener is asked; a path outside the scope is rejected with
    // its own text.
    if (!path_in_scope(context.open_path_scope, *path)) return answer(reject(path_not_allowed_text(*path)));
    return services.opener.open_path(*path, [answer](std::optional<std::string> error) {
      // The opener reports only an optional error text, which becomes the rejection text
      // unchanged; success resolves to null.
      answer(error ? reject(*error) : resolve(nullptr));
    });
  }

  // Reached by any allowed command no branch above handles.
  answer(reject("Command " + std::string(command) + " not found"));
}

}  // namespace tovalen::webview

#include "cli/cli_run.h"

#include "action/action_table.h"
#include "action/dispatch.h"
#include "action/dispatch_text.h"
#include "cli/cli_parse.h"
#include "cli/output_copy.h"
#include "cli/text_render.h"
#include "lib/json_parse_failure.h"
#include "lib/utf8.h"
#include "platform/files.h"

namespace tovalen::cli {
namespace {

constexpr std::string_view kLocalActions = "__local.actions";

struct ActionCall {
  std::string action;
  json params = json::object();
  std::optional<std::string> audit;
  // Files the console itself read for the call (a patch, the parameters): inputs as much as
  // those the action reads, so a copy of the result never replaces one.
  std::vector<platform::FileIdentity> read_files = {};
};

struct ArgumentError {
  std::string message;
};

json local_actions() {
  json rows = json::array();
  for (const ActionRow& row : ACTIONS) rows.push_back({{"id", row.id}, {"description", row.description}});
  return {{"ok", true}, {"version", 1}, {"action_id", kLocalActions}, {"actions", std::move(rows)}};
}

json optional_text(const std::optional<std::string>& value) { return value ? json(*value) : json(nullptr); }

// The most the console reads of a file or stream it is pointed at (the parameters, a patch):
// far more than any action's parameters or patch need, and a bound on the memory a mistaken or
// endless input can take. A file is measured before a byte of it is read.
constexpr std::size_t kMaxArgumentBytes = std::size_t{64} << 20;
constexpr std::string_view kArgumentTooLarge = "超过 64 MiB 上限";

std::string read_failure_text(const platform::IoError& error) {
  return error.is_too_large() ? std::string(kArgumentTooLarge) : error.message();
}

// The JSON text of --params: "-" reads it from standard input and "@FILE" from a file, so that
// parameters such as an API key need not stand on the command line, where every local user can
// read them for as long as the run lasts. Neither form is a JSON text, so no JSON changes meaning.
// The file read, when there is one, is added to `read_files`.
std::optional<ArgumentError> read_params_text(const std::string& params, std::string& text,
                                              std::vector<platform::FileIdentity>& read_files) {
  if (params == "-") {
    std::optional<platform::FileIdentity> file;
    if (auto err = platform::read_standard_input(text, kMaxArgumentBytes, file)) {
      return ArgumentError{"读不到标准输入中的 --params：" + read_failure_text(*err)};
    }
    if (file) read_files.push_back(*file);
    return std::nullopt;
  }
  if (params.starts_with("@")) {
    const std::string path = params.substr(1);
    platform::FileIdentity file{};
    if (auto err = platform::read_whole_file(path, text, kMaxArgumentBytes, file)) {
      return ArgumentError{"读不到 --params 文件 " + path + "：" + read_failure_text(*err)};
    }
    read_files.push_back(file);
    return std::nullopt;
  }
  text = params;
  return std::nullopt;
}

// Arguments that are text, not paths: an action id, an author, an agent id, notes and an
// instruction go into answers, work orders and Word XML as they stand, so they must be UTF-8.
// A path is bytes and is taken as it comes.
std::optional<ArgumentError> argument_not_text(const CliCommand& command) {
  std::vector<std::pair<std::string_view, const std::string*>> texts;
  std::visit(
      [&](const auto& c) {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, Call>) {
          texts.emplace_back("ACTION", &c.action);
        } else if constexpr (std::is_same_v<T, Apply>) {
          texts.emplace_back("--author", &c.author);
        } else if constexpr (std::is_same_v<T, Send>) {
          texts.emplace_back("--agent", &c.agent);
          for (const std::string& note : c.notes) texts.emplace_back("--note", &note);
          if (c.instruction) texts.emplace_back("--instruction", &*c.instruction);
        }
      },
      command);
  for (const auto& [name, value] : texts) {
    if (!utf8::is_valid(*value)) {
      return ArgumentError{"命令行参数不是有效的 Unicode 文本：" + std::string(name) + " " + utf8::decode_lossy(*value)};
    }
  }
  return std::nullopt;
}

std::variant<ActionCall, ArgumentError> to_call(const CliCommand& command) {
  namespace id = action::id;
  return std::visit(
      [](const auto& c) -> std::variant<ActionCall, ArgumentError> {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, Inspect>) {
          return ActionCall{std::string(id::kDocumentInspect), {{"path", c.file}}, {}};
        } else if constexpr (std::is_same_v<T, Diff>) {
          return ActionCall{std::string(id::kDocumentDiff), {{"before", c.before}, {"after", c.after}}, {}};
        } else if constexpr (std::is_same_v<T, Verify>) {
          return ActionCall{std::string(id::kDocumentVerify), {{"path", c.file}}, {}};
        } else if constexpr (std::is_same_v<T, Formats>) {
          return ActionCall{std::string(id::kDocumentFormats), json::object(), {}};
        } else if constexpr (std::is_same_v<T, Actions>) {
          return ActionCall{std::string(kLocalActions), json::object(), {}};
        } else if constexpr (std::is_same_v<T, ArchiveList>) {
          return ActionCall{std::string(id::kArchiveList), {{"path", c.file}}, {}};
        } else if constexpr (std::is_same_v<T, ArchiveExtract>) {
          return ActionCall{std::string(id::kArchiveExtract), {{"path", c.file}, {"dest", c.dest}, {"overwrite", c.overwrite}}, {}};
        } else if constexpr (std::is_same_v<T, Apply>) {
          std::string text;
          platform::FileIdentity patch_file{};
          if (auto err = platform::read_whole_file(c.patch, text, kMaxArgumentBytes, patch_file)) {
            return ArgumentError{"读不到 patch 文件 " + c.patch + "：" + read_failure_text(*err)};
          }
          if (!utf8::is_valid(text)) return ArgumentError{"读不到 patch 文件 " + c.patch + "：内容不是有效的 UTF-8"};
          try {
            json patch = json::parse(text);
            return ActionCall{std::string(id::kDocumentApplyTrackChanges),
                        {{"input", c.input}, {"patch", std::move(patch)}, {"output", c.output}, {"author", c.author},
                         {"force", c.force}},
                        c.audit, {patch_file}};
          } catch (const json::exception& e) {
            return ArgumentError{std::string("patch 不是合法 JSON：") + e.what()};
          }
        } else if constexpr (std::is_same_v<T, Agents>) {
          return ActionCall{std::string(id::kAgentCatalog), json::object(), {}};
        } else if constexpr (std::is_same_v<T, Send>) {
          json annotations = json::array();
          for (const std::string& note : c.notes) annotations.push_back(parse_note(note));
          return ActionCall{std::string(id::kAgentDispatch),
                      {{"agent", c.agent}, {"source", c.file}, {"output", c.output},
                       {"annotations", std::move(annotations)}, {"instruction", optional_text(c.instruction)},
                       {"cwd", optional_text(c.cwd)}, {"timeoutSecs", c.timeout}, {"dryRun", c.dry_run}},
                      {}};
        } else {
          std::string text;
          std::vector<platform::FileIdentity> read_files;
          if (auto unread = read_params_text(c.params, text, read_files)) return std::move(*unread);
          try {
            return ActionCall{c.action, json::parse(text), {}, std::move(read_files)};
          } catch (const json::exception& e) {
            // The parameters may hold an API key: the reader's description must not quote it.
            return ArgumentError{"--params 不是合法 JSON：" + json_parse_failure(text, e)};
          }
        }
      },
      command);
}

}  // namespace

json parse_note(std::string_view text) {
  const std::size_t eq = text.find('=');
  if (eq == std::string_view::npos) return {{"note", text}};
  return {{"unitId", text.substr(0, eq)}, {"note", text.substr(eq + 1)}};
}

int exit_code_for(const json& envelope) {
  if (envelope.is_object() && envelope.value("ok", json()) == json(true)) return 0;
  const json* cls = nullptr;
  if (envelope.is_object()) {
    auto err = envelope.find("error");
    if (err != envelope.end() && err->is_object()) {
      auto c = err->find("class");
      if (c != err->end()) cls = &*c;
    }
  }
  if (cls != nullptr && cls->is_string()) {
    if (*cls == "input") return 1;
    if (*cls == "refused") return 2;
  }
  return 3;
}

int run_cli(const std::vector<std::string>& args, Console& console) {
  auto parsed = parse_cli(args);
  // Messages may quote an argument, which is bytes: they are shown in display form.
  if (auto* exit = std::get_if<ParseExit>(&parsed)) {
    (exit->to_stderr ? console.err : console.out) << utf8::decode_lossy(exit->text);
    return exit->code;
  }
  const Cli& cli = std::get<Cli>(parsed);

  // Arguments are checked before any file they name is read.
  auto not_text = argument_not_text(cli.command);
  auto prepared = not_text ? std::variant<ActionCall, ArgumentError>(std::move(*not_text)) : to_call(cli.command);
  if (auto* bad = std::get_if<ArgumentError>(&prepared)) {
    console.err << utf8::decode_lossy(bad->message) << '\n';
    return 64;
  }
  ActionCall& call = std::get<ActionCall>(prepared);

  // What the copies' names lead to before the call: a file the call writes there is its own.
  std::vector<CopyTarget> copies;
  if (cli.out) copies.push_back(copy_target(*cli.out));
  if (call.audit) copies.push_back(copy_target(*call.audit));

  const bool print_json = cli.json || !console.stdout_is_terminal;
  DispatchText answer;
  if (call.action == kLocalActions) {
    answer.envelope = local_actions();
    answer.text = to_pretty_json(answer.envelope).value_or("{}");
  } else if (print_json && !cli.out && !call.audit) {
    // Only the text is printed, and a large inspection is printed as it is written: never held
    // whole, nor a JSON value made per unit.
    const TextSink to_console = [&](std::string_view piece) { console.out << piece; };
    answer = dispatch_text(call.action, call.params, &to_console);
  } else if (print_json) {
    // The copies need the whole text as well.
    answer = dispatch_text(call.action, call.params);
  } else {
    answer.envelope = dispatch(call.action, call.params);
    answer.text = to_pretty_json(answer.envelope).value_or("{}");
  }

  if (!copies.empty()) {
    const CallFiles files{call_input_paths(call.action, call.params),
                          call_output_paths(call.action, call.params, answer.envelope), call.read_files};
    write_output_copies(copies, answer.text, files, console.err);
  }

  if (print_json) {
    console.out << answer.text << '\n';
  } else {
    render_text(answer.envelope, console.out, console.err);
  }
  console.out.flush();
  return exit_code_for(answer.envelope);
}

}  // namespace tovalen::cli

/*
 * Serves a page's dialogs from a script: each dialog method builds a JSON record of what the page
 * asked, and take pops the next step, checks its kind and expected fields against that record, and
 * hands the callback a DialogResult at once. A script that is not an array sets problem_, which
 * every later dialog reports.
 */
#include "scripted_dialogs.h"

namespace tovalen::webview {
namespace {

using nlohmann::json;

DialogResult failure(std::string text) {
  DialogResult result;
  result.error = "scripted dialog: " + std::move(text);
  return result;
}

json asked_of(const std::string& title, const std::optional<std::string>& default_path) {
  json asked{{"title", title}};
  // defaultPath is always present, as null when unset, so a step can expect null for a dialog
  // opened without a default.
  asked["defaultPath"] = default_path ? json(*default_path) : json(nullptr);
  return asked;
}

}  // namespace

ScriptedDialogs::ScriptedDialogs(std::string_view script_json) {
  const json script = json::parse(script_json, nullptr, false);
  if (!script.is_array()) {
    problem_ = "the dialog script is not a JSON array";
    return;
  }
  for (const json& step : script) steps_.push_back(step);
}

DialogResult ScriptedDialogs::take(std::string_view dialog, const json& asked) {
  if (!problem_.empty()) return failure(problem_);
  if (steps_.empty()) return failure("no step left for a " + std::string(dialog) + " dialog");
  // The step is removed before any check, so a failing dialog still uses it up and the next dialog
  // meets the following step.
  const json step = std::move(steps_.front());
  steps_.pop_front();
  const auto kind = step.is_object() ? step.find("dialog") : step.end();
  if (kind == step.end() || !kind->is_string() || kind->get_ref<const std::string&>() != dialog) {
    return failure("expected " + step.dump() + ", got a " + std::string(dialog) + " dialog");
  }
  if (const auto expect = step.find("expect"); expect != step.end() && expect->is_object()) {
    for (const auto& [field, value] : expect->items()) {
      const auto given = asked.find(field);
      // Only the fields listed in expect are compared; other asked fields are ignored, and a
      // listed field the request lacks fails.
      if (given == asked.end() || *given != value) {
        return failure("the " + std::string(dialog) + " dialog was asked " + asked.dump() + ", expected " +
                       expect->dump());
      }
    }
  }
  // A missing answer defaults to null.
  const json answer = step.value("answer", json());
  DialogResult result;
  if (dialog == "confirm") {
    // Anything but a literal true, a missing answer included, counts as not accepted.
    result.accepted = answer.is_boolean() && answer.get<bool>();
  } else if (dialog == "prompt") {
    // A null or missing answer leaves text without a value, which reads as a cancel.
    if (answer.is_string()) result.text = answer.get<std::string>();
  } else if (answer.is_null()) {
    result.cancelled = true;
  } else if (answer.is_string()) {
    result.paths.push_back(answer.get<std::string>());
  } else if (answer.is_array()) {
    for (const json& path : answer) {
      if (path.is_string()) result.paths.push_back(path.get<std::string>());
    }
  }
  return result;
}

void ScriptedDialogs::open(const OpenDialogRequest& request, DialogDone done) {
  json asked = asked_of(request.title, request.default_path);
  asked["multiple"] = request.multiple;
  done(take("open", asked));
}

void ScriptedDialogs::save(const SaveDialogRequest& request, DialogDone done) {
  done(take("save", asked_of(request.title, request.default_path)));
}

void ScriptedDialogs::confirm(const QuestionRequest& request, DialogDone done) {
  done(take("confirm", json{{"title", request.title}, {"message", request.message}}));
}

void ScriptedDialogs::message(const QuestionRequest& request, DialogDone done) {
  done(take("message", json{{"title", request.title}, {"message", request.message}}));
}

void ScriptedDialogs::prompt(const PromptRequest& request, DialogDone done) {
  done(take("prompt",
            json{{"title", request.title}, {"message", request.message}, {"defaultValue", request.default_value}}));
}

}  // namespace tovalen::webview

// The dialog service of a window under automation: each dialog the page opens takes the next
// step of a script that the test wrote, instead of waiting for a person.
//
// The script is a JSON array of steps {"dialog": "open"|"save"|"confirm"|"message"|"prompt",
// "answer": ..., "expect": {...}}. Answers: open and save a path, a list of paths (open) or
// null (cancelled); confirm true or false; message anything; prompt the entered text or null
// (cancelled). "expect" (optional) names fields of the request that must have these values:
// "title", "message", "multiple", "defaultPath", "defaultValue".
// A dialog of another kind than the next step, a request that differs from "expect", or a
// dialog after the last step fails with a text that says so.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "dialog_service.h"

namespace tovalen::webview {

class ScriptedDialogs final : public DialogService {
 public:
  // Throws nothing: a script that cannot be read leaves no steps, and every dialog fails
  // with `problem()`.
  explicit ScriptedDialogs(std::string_view script_json);

  void open(const OpenDialogRequest& request, DialogDone done) override;
  void save(const SaveDialogRequest& request, DialogDone done) override;
  void confirm(const QuestionRequest& request, DialogDone done) override;
  void message(const QuestionRequest& request, DialogDone done) override;
  void prompt(const PromptRequest& request, DialogDone done) override;

  const std::string& problem() const { return problem_; }

 private:
  DialogResult take(std::string_view dialog, const nlohmann::json& asked);

  std::deque<nlohmann::json> steps_;
  std::string problem_;
};

}  // namespace tovalen::webview

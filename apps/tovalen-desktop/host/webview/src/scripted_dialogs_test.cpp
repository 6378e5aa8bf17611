/*
 * Drives ScriptedDialogs through its callbacks, which run before each call returns so the helpers
 * can read the result at once, and checks ordered answers, prompt cancels, a mismatched kind or
 * request, and unreadable scripts.
 */
#include "scripted_dialogs.h"

#include <gtest/gtest.h>

namespace tovalen::webview {
namespace {

DialogResult ask_open(ScriptedDialogs& d, const std::string& title = {}) {
  DialogResult out;
  OpenDialogRequest r;
  r.title = title;
  // Capturing out by reference works only because take answers synchronously inside open, before
  // ask_open returns.
  d.open(r, [&](DialogResult result) { out = std::move(result); });
  return out;
}

DialogResult ask_confirm(ScriptedDialogs& d, const std::string& message) {
  DialogResult out;
  d.confirm(QuestionRequest{message, ""}, [&](DialogResult result) { out = std::move(result); });
  return out;
}

TEST(ScriptedDialogs, StepsAnswerInOrder) {
  ScriptedDialogs d(R"([
    {"dialog": "open", "answer": "/a b/合同.docx", "expect": {"title": "打开任意文件", "multiple": false}},
    {"dialog": "confirm", "answer": true},
    {"dialog": "confirm", "answer": false},
    {"dialog": "open", "answer": null},
    {"dialog": "open", "answer": ["/1", "/2"]}
  ])");
  EXPECT_EQ(ask_open(d, "打开任意文件").paths, std::vector<std::string>{"/a b/合同.docx"});
  EXPECT_TRUE(ask_confirm(d, "?").accepted);
  EXPECT_FALSE(ask_confirm(d, "?").accepted);
  EXPECT_TRUE(ask_open(d).cancelled);
  EXPECT_EQ(ask_open(d).paths, (std::vector<std::string>{"/1", "/2"}));
  const DialogResult after = ask_open(d);
  ASSERT_TRUE(after.error.has_value());
  // The error keeps the dialog's name as given, so the text reads "a open".
  EXPECT_EQ(*after.error, "scripted dialog: no step left for a open dialog");
}

TEST(ScriptedDialogs, APromptAnswersItsTextOrNullForACancel) {
  ScriptedDialogs d(R"([
    {"dialog": "prompt", "answer": "新建议", "expect": {"message": "手动修改建议内容", "defaultValue": "旧建议"}},
    {"dialog": "prompt", "answer": ""},
    {"dialog": "prompt", "answer": null},
    {"dialog": "prompt", "answer": "x", "expect": {"defaultValue": "别的"}}
  ])");
  const auto ask = [&](const std::string& default_value) {
    DialogResult out;
    d.prompt(PromptRequest{"手动修改建议内容", "", default_value}, [&](DialogResult result) { out = std::move(result); });
    return out;
  };
  EXPECT_EQ(ask("旧建议").text, std::optional<std::string>("新建议"));
  // An empty string is a real answer, distinct from the null of the next step.
  EXPECT_EQ(ask("a").text, std::optional<std::string>(""));
  const DialogResult cancelled = ask("a");
  EXPECT_FALSE(cancelled.text.has_value());
  EXPECT_FALSE(cancelled.error.has_value());
  // The fourth step expects defaultValue "别的", so asking with "旧建议" fails and the error quotes the
  // expected object.
  const DialogResult mismatched = ask("旧建议");
  ASSERT_TRUE(mismatched.error.has_value());
  EXPECT_NE(mismatched.error->find("\"defaultValue\":\"别的\""), std::string::npos) << *mismatched.error;
}

TEST(ScriptedDialogs, AnotherKindOrAnotherRequestThanScriptedFails) {
  ScriptedDialogs d(R"([{"dialog": "save", "answer": "/x"}, {"dialog": "open", "answer": "/y", "expect": {"title": "A"}}])");
  // The first step is a save, so a confirm fails on its kind, and the save step is used up by that
  // failure.
  const DialogResult wrong_kind = ask_confirm(d, "?");
  ASSERT_TRUE(wrong_kind.error.has_value());
  EXPECT_NE(wrong_kind.error->find("got a confirm dialog"), std::string::npos) << *wrong_kind.error;
  // Since the save step is gone, open meets the second step and fails on its title.
  const DialogResult wrong_title = ask_open(d, "B");
  ASSERT_TRUE(wrong_title.error.has_value());
  EXPECT_NE(wrong_title.error->find("expected {\"title\":\"A\"}"), std::string::npos) << *wrong_title.error;
}

TEST(ScriptedDialogs, AScriptThatIsNoListFailsEveryDialog) {
  // An empty text and a non-JSON text fail to parse, and an object parses but is no array; all
  // three set problem and fail every dialog.
  for (const char* script : {"", "{}", "not json"}) {
    ScriptedDialogs d(script);
    EXPECT_FALSE(d.problem().empty());
    const DialogResult r = ask_open(d);
    ASSERT_TRUE(r.error.has_value()) << script;
  }
}

}  // namespace
}  // namespace tovalen::webview

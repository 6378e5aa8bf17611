/*
 * Exercises serve_framework_call against fakes that answer synchronously, so each answer exists by
 * the time the call returns. The fixture builds an application context from a one-page asset
 * table. Its `call` helper sends one command from a chosen window as local content and asserts
 * that exactly one answer arrived. Tests then compare the answer and what the fakes recorded: the
 * dialogs asked, the last request of each kind and the paths opened. Several tests change the
 * scripted result between calls, so the order of calls within a test matters.
 */
#include "framework_services.h"

#include <gtest/gtest.h>

#include "testing/asset_fixture.h"

namespace tovalen::webview {
namespace {

// Records what was asked and answers with what the test set.
struct FakeDialogs final : DialogService {
  // Method names in call order; an empty list shows no dialog ran.
  std::vector<std::string> asked;
  OpenDialogRequest last_open;
  SaveDialogRequest last_save;
  QuestionRequest last_question;
  // Scripted answer handed to every method; tests set or reset it between calls.
  DialogResult result;

  void open(const OpenDialogRequest& r, DialogDone done) override {
    asked.push_back("open");
    last_open = r;
    // Calling `done` before returning is what lets the `call` helper read the answer right after
    // serve_framework_call.
    done(result);
  }
  void save(const SaveDialogRequest& r, DialogDone done) override {
    asked.push_back("save");
    last_save = r;
    done(result);
  }
  void confirm(const QuestionRequest& r, DialogDone done) override {
    asked.push_back("confirm");
    last_question = r;
    done(result);
  }
  void message(const QuestionRequest& r, DialogDone done) override {
    asked.push_back("message");
    last_question = r;
    done(result);
  }
  void prompt(const PromptRequest& r, DialogDone done) override {
    asked.push_back("prompt");
    last_prompt = r;
    done(result);
  }
  PromptRequest last_prompt;
};

struct FakeOpener final : PathOpener {
  std::vector<std::string> opened;
  // When set, every open_path call reports this text instead of success.
  std::optional<std::string> error;
  void open_path(const std::string& path, std::function<void(std::optional<std::string>)> done) override {
    opened.push_back(path);
    done(error);
  }
};

class FrameworkCalls : public ::testing::Test {
 protected:
  // assets_ is declared before context_, so it is constructed first and its table exists when the
  // context is built.
  FrameworkCalls() : context_(build_app_context(assets_.table())) {}

  // Local content is always true here; only the window varies, defaulting to "main".
  CallAnswer call(std::string_view command, std::string_view args, bool bytes = false, std::string_view window = "main") {
    std::optional<CallAnswer> answer;
    serve_framework_call(*context_, FrameworkServices{dialogs_, opener_}, window, true, command,
                         CallPayload{bytes, args}, [&](CallAnswer a) {
                           EXPECT_FALSE(answer.has_value()) << "answered twice";
                           answer = std::move(a);
                         });
    // Falls back to a default CallAnswer so the test keeps running and reports further mismatches.
    EXPECT_TRUE(answer.has_value()) << "not answered: " << command;
    return answer ? std::move(*answer) : CallAnswer{};
  }

  testing::AssetFixture assets_{{{"/index.html", "<!DOCTYPE html>"}}};
  std::unique_ptr<AppContext> context_;
  FakeDialogs dialogs_;
  FakeOpener opener_;
};

TEST_F(FrameworkCalls, OutsideTheAllowListNothingRuns) {
  for (const char* command : {"plugin:dialog|message", "plugin:dialog|ask", "plugin:opener|open_url"}) {
    // The arguments suit each command, so only the allow-list can account for the refusal.
    const CallAnswer a = call(command, "{\"message\":\"x\",\"url\":\"https://example.com\"}");
    EXPECT_EQ(a.kind, CallAnswer::Reject);
    EXPECT_EQ(a.data, std::string("Command ") + command + " not allowed by ACL");
  }
  // "open" is refused from the "preview" window, while the tests below run it from "main".
  EXPECT_EQ(call("plugin:dialog|open", "{}", false, "preview").data, "Command plugin:dialog|open not allowed by ACL");
  // No fake was reached, so the check ran before any service.
  EXPECT_TRUE(dialogs_.asked.empty());
  EXPECT_TRUE(opener_.opened.empty());
}

TEST_F(FrameworkCalls, OpenAnswersOnePathAListOrNull) {
  // Two paths are scripted; `multiple` decides whether one or both come back.
  dialogs_.result.paths = {"/home/u/合同 1.docx", "/b"};
  // Non-ASCII text comes back unescaped because resolve dumps without ASCII escaping.
  EXPECT_EQ(call("plugin:dialog|open", R"({"options":{"multiple":false,"title":"打开任意文件"}})").data,
            "\"/home/u/合同 1.docx\"");
  EXPECT_EQ(dialogs_.last_open.title, "打开任意文件");
  EXPECT_FALSE(dialogs_.last_open.multiple);

  EXPECT_EQ(call("plugin:dialog|open", R"({"options":{"multiple":true,"filters":[{"name":"Word","extensions":["docx"]}]}})").data,
            "[\"/home/u/合同 1.docx\",\"/b\"]");
  ASSERT_EQ(dialogs_.last_open.filters.size(), 1u);
  EXPECT_EQ(dialogs_.last_open.filters[0].extensions, std::vector<std::string>{"docx"});

  // Reset so the earlier paths cannot leak into the cancelled case.
  dialogs_.result = DialogResult{};
  dialogs_.result.cancelled = true;
  const CallAnswer cancelled = call("plugin:dialog|open", "{}");
  EXPECT_EQ(cancelled.kind, CallAnswer::Json);
  // Cancelling is a JSON null answer, not a rejection.
  EXPECT_EQ(cancelled.data, "null");
}

TEST_F(FrameworkCalls, SaveConfirmAndOpenPathAnswerTheirValues) {
  dialogs_.result.paths = {"/out/report.html"};
  EXPECT_EQ(call("plugin:dialog|save", R"({"options":{"title":"导出","defaultPath":"report.html"}})").data,
            "\"/out/report.html\"");
  EXPECT_EQ(dialogs_.last_save.default_path, "report.html");

  dialogs_.result.accepted = true;
  EXPECT_EQ(call("plugin:dialog|confirm", R"({"message":"覆盖吗？","title":"Tovalen"})").data, "true");
  EXPECT_EQ(dialogs_.last_question.message, "覆盖吗？");
  dialogs_.result.accepted = false;
  EXPECT_EQ(call("plugin:dialog|confirm", R"({"message":"?"})").data, "false");

  // The raw JSON text holds escaped backslashes, so the opener receives single ones, as the next
  // check compares.
  EXPECT_EQ(call("plugin:opener|open_path", R"({"path":"D:\\other\\a.pdf"})").data, "null");
  EXPECT_EQ(opener_.opened, std::vector<std::string>{"D:\\other\\a.pdf"});
  opener_.error = "No application is registered as handling this file";
  // The opener's error text becomes the rejection text unchanged.
  const CallAnswer failed = call("plugin:opener|open_path", R"({"path":"/x.unknown"})");
  EXPECT_EQ(failed.kind, CallAnswer::Reject);
  EXPECT_EQ(failed.data, *opener_.error);
}

TEST_F(FrameworkCalls, APromptAnswersTheEnteredTextTheEmptyTextIncludedOrNullWhenCancelled) {
  // Entered text, empty text and no text: only the last answers null.
  struct Case {
    std::optional<std::string> entered;
    const char* answer;
  } cases[] = {{"改成“甲方”", "\"改成“甲方”\""}, {"", "\"\""}, {std::nullopt, "null"}};
  for (const Case& c : cases) {
    dialogs_.result = DialogResult{};
    dialogs_.result.text = c.entered;
    const CallAnswer a = call("plugin:dialog|prompt", R"({"message":"手动修改建议内容","defaultValue":"乙方"})");
    EXPECT_EQ(a.kind, CallAnswer::Json);
    EXPECT_EQ(a.data, c.answer);
  }
  // last_prompt holds the final loop call; all three sent the same arguments.
  EXPECT_EQ(dialogs_.last_prompt.message, "手动修改建议内容");
  EXPECT_EQ(dialogs_.last_prompt.default_value, "乙方");
  const CallAnswer missing = call("plugin:dialog|prompt", R"({"defaultValue":"x"})");
  // Without "message" the prompt is rejected before the dialog runs, and the text names the
  // operation "prompt".
  EXPECT_EQ(missing.data, "invalid args `message` for command `prompt`: command prompt missing required key message");
}

TEST_F(FrameworkCalls, MissingOrMistypedArgumentsAreRejectedBeforeTheServiceRuns) {
  // Absent key, wrong type, bytes payload and non-object arguments each break one rule. The key
  // named is the branch's first key, which is "options" for open.
  struct Case {
    const char* command;
    const char* args;
    bool bytes;
    const char* text;
  } cases[] = {
      {"plugin:opener|open_path", "{}", false,
       "invalid args `path` for command `open_path`: command open_path missing required key path"},
      {"plugin:opener|open_path", R"({"path":5})", false,
       "invalid args `path` for command `open_path`: invalid type: number, expected a string"},
      {"plugin:dialog|confirm", R"({"title":"x"})", false,
       "invalid args `message` for command `confirm`: command confirm missing required key message"},
      {"plugin:opener|open_path", "\x01\x02", true,
       "invalid args `path` for command `open_path`: command open_path expected a value for key path but the IPC "
       "call used a bytes payload"},
      {"plugin:dialog|open", "[1]", false, "invalid args `options` for command `open`: the arguments are not a JSON object"},
  };
  for (const Case& c : cases) {
    const CallAnswer a = call(c.command, c.args, c.bytes);
    EXPECT_EQ(a.kind, CallAnswer::Reject) << c.command;
    EXPECT_EQ(a.data, c.text);
  }
  // None of the cases reached a fake.
  EXPECT_TRUE(dialogs_.asked.empty());
  EXPECT_TRUE(opener_.opened.empty());
}

TEST_F(FrameworkCalls, ADialogThatFailsRejectsWithItsText) {
  dialogs_.result.error = "scripted dialog: no step left for a save dialog";
  // Save with "{}" is valid, so only the scripted error can reject.
  const CallAnswer a = call("plugin:dialog|save", "{}");
  EXPECT_EQ(a.kind, CallAnswer::Reject);
  EXPECT_EQ(a.data, *dialogs_.result.error);
}

}  // namespace
}  // namespace tovalen::webview

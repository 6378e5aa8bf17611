/*
 * Checks the fixed grant of granted_framework_services case by case, which commands count as
 * framework services, and the path scope with its refusal texts.
 */
#include "allow_list.h"

#include <gtest/gtest.h>

namespace tovalen::webview {
namespace {

// Each row goes through allows. For example, prompt from "main" with local false fails the
// local-content check before the window or command is looked at.
TEST(AllowList, TheGrantCoversOpenSaveConfirmPromptAndOpenPathForMainAndLocalContentOnly) {
  const AllowList list = granted_framework_services();
  struct Case {
    const char* command;
    const char* window;
    bool local;
    bool allowed;
  } cases[] = {
      {"plugin:dialog|open", "main", true, true},
      {"plugin:dialog|save", "main", true, true},
      {"plugin:dialog|confirm", "main", true, true},
      {"plugin:dialog|prompt", "main", true, true},
      {"plugin:dialog|prompt", "main", false, false},
      {"plugin:opener|open_path", "main", true, true},
      {"plugin:dialog|message", "main", true, false},  // the message box is not granted
      {"plugin:dialog|ask", "main", true, false},      // nor the second question dialog
      {"plugin:opener|open_url", "main", true, false},
      {"plugin:opener|reveal_item_in_dir", "main", true, false},
      {"plugin:window|set_size", "main", true, false},
      {"plugin:dialog|OPEN", "main", true, false},
      {"plugin:dialog|open", "other", true, false},
      {"plugin:dialog|open", "main", false, false},  // remote content gets nothing
  };
  for (const Case& c : cases) {
    // The row is streamed into the failure message, so a failing case names its command, window
    // and locality.
    EXPECT_EQ(allows(list, c.command, c.window, c.local), c.allowed) << c.command << " " << c.window << " " << c.local;
  }
  EXPECT_EQ(not_allowed_text("plugin:dialog|message"), "Command plugin:dialog|message not allowed by ACL");
}

TEST(AllowList, OnlyPluginNamesAreFrameworkServices) {
  EXPECT_TRUE(is_framework_command("plugin:dialog|open"));
  // Only the exact, case-sensitive prefix "plugin:" counts. Host commands, "Plugin:" and the empty
  // string do not.
  for (const char* host : {"tovalen_call", "kv_get", "read_file_bytes", "Plugin:dialog|open", ""}) {
    EXPECT_FALSE(is_framework_command(host)) << host;
  }
}

TEST(AllowList, TheScopeOfEverythingAdmitsEveryPath) {
  const std::vector<std::string> everything{"**"};
  // "**" admits any string, even the empty path and another system's drive path.
  for (const char* path : {"/etc/passwd", "D:\\other\\drive.docx", "relative/a b.txt", ""}) {
    EXPECT_TRUE(path_in_scope(everything, path)) << path;
  }
  const std::vector<std::string> one{"/only/this"};
  EXPECT_TRUE(path_in_scope(one, "/only/this"));
  EXPECT_FALSE(path_in_scope(one, "/only/that"));
  // An empty scope refuses every path.
  EXPECT_FALSE(path_in_scope({}, "/x"));
  EXPECT_EQ(path_not_allowed_text("/x"), "Not allowed to open path /x");
}

}  // namespace
}  // namespace tovalen::webview

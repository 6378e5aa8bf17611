/*
 * The framework-service grant and the checks made against it. allows refuses non-local content
 * when the grant is limited to local content. It also requires the window label to be in the list
 * and the command to match an entry exactly. path_in_scope knows only the pattern "**" and exact
 * paths.
 */
#include "allow_list.h"

#include <algorithm>

namespace tovalen::webview {

AllowList granted_framework_services() {
  return AllowList{
      .commands = {"plugin:dialog|open", "plugin:dialog|save", "plugin:dialog|confirm", "plugin:dialog|prompt",
                   "plugin:opener|open_path"},
      .windows = {"main"},
      .local_content_only = true,
  };
}

bool is_framework_command(std::string_view command) { return command.starts_with("plugin:"); }

// Matches are exact and case-sensitive: "plugin:dialog|OPEN" is refused although
// "plugin:dialog|open" is granted.
bool allows(const AllowList& list, std::string_view command, std::string_view window, bool local_content) {
  if (list.local_content_only && !local_content) return false;
  if (std::find(list.windows.begin(), list.windows.end(), window) == list.windows.end()) return false;
  return std::find(list.commands.begin(), list.commands.end(), command) != list.commands.end();
}

std::string not_allowed_text(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

bool path_in_scope(std::span<const std::string> scope, std::string_view path) {
  return std::any_of(scope.begin(), scope.end(), [&](const std::string& pattern) {
    return pattern == "**" || pattern == path;
  });
}

std::string path_not_allowed_text(std::string_view path) { return "Not allowed to open path " + std::string(path); }

}  // namespace tovalen::webview

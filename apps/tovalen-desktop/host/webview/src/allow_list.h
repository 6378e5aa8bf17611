// Which framework services the page may call. The host's own desktop commands are not on the
// list: the page may call every one of them. A framework service is named
// "plugin:<service>|<operation>" and is granted to one window and to local content only.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovalen::webview {

struct AllowList {
  std::vector<std::string> commands;  // granted framework-service commands
  std::vector<std::string> windows;   // window labels the grant is bound to
  bool local_content_only = true;
};

// The grant of this application: the open, save and confirmation dialogs and opening a path
// with its default program, for the window "main" and the page's own content.
AllowList granted_framework_services();

bool is_framework_command(std::string_view command);

// Granted when the list holds the command for the calling window and the content is local (or
// the grant is not limited to local content).
bool allows(const AllowList& list, std::string_view command, std::string_view window, bool local_content);

// "Command {command} not allowed by ACL"
std::string not_allowed_text(std::string_view command);

// A scope is a list of patterns; "**" admits every path, any other pattern only that path.
bool path_in_scope(std::span<const std::string> scope, std::string_view path);

// "Not allowed to open path {path}"
std::string path_not_allowed_text(std::string_view path);

}  // namespace tovalen::webview

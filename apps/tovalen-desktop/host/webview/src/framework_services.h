// The framework services the page reaches through the same IPC as the host's commands
// ("plugin:dialog|open", "plugin:opener|open_path"): checked against the allow-list first,
// then their arguments read and the service asked.
#pragma once

#include <functional>
#include <string_view>

#include "app_context.h"
#include "dialog_service.h"
#include "ipc_request.h"

namespace tovalen::webview {

struct FrameworkServices {
  DialogService& dialogs;
  PathOpener& opener;
};

// What a call carries: the JSON argument object's text, or a raw byte body.
struct CallPayload {
  bool bytes = false;
  std::string_view data;
};

using AnswerCallback = std::function<void(CallAnswer)>;

// Answers one framework-service call through `answer`, exactly once: "Command {} not allowed by
// ACL" outside the allow-list (nothing runs), the "invalid args" text for a missing or
// mistyped argument, "Not allowed to open path {}" outside the opening scope, else the
// service's answer: open → a path, a list of paths (multiple) or null; save → a path or null;
// confirm → true or false; message → null; open_path → null once the system took the path.
void serve_framework_call(const AppContext& context, FrameworkServices services, std::string_view window,
                          bool local_content, std::string_view command, CallPayload payload, AnswerCallback answer);

}  // namespace tovalen::webview

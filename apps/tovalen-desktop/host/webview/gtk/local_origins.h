// The three schemes of the window, each registered secure and CORS-enabled: the page
// (tovalen://localhost/, from the embedded asset table), the page's calls
// (ipc://localhost/<command>) and local files (asset://localhost/<path as one component>, or
// asset://localhost/<preview>/<path segment by segment>, see local_file_path.h).
#pragma once

#include <webkit2/webkit2.h>

#include "desktop_app.h"

namespace tovalen::webview {

void register_local_origins(WebKitWebContext* web_context, DesktopApp& app);

}  // namespace tovalen::webview

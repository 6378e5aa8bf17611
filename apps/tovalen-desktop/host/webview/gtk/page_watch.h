// The engine's own limits on the page: a memory limit at which the engine ends the web process,
// and its report of a web process that stopped answering. A page whose process was ended, by the
// engine or by us after kPatience, is loaded again with a notice naming the file it was showing;
// no file is opened by itself, and the host's stores are not touched.
#pragma once

#include <webkit2/webkit2.h>

namespace tovalen::webview {

struct DesktopApp;

// A web context whose web processes run under the memory limits of page_stop.h; under
// automation TOVALEN_WEB_MEMORY_LIMIT_MIB may lower the limit.
WebKitWebContext* new_limited_web_context(bool automation);

// Watches the view's web process from now on.
void watch_page(DesktopApp& app);

}  // namespace tovalen::webview

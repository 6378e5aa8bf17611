// Files dragged from the desktop onto the window: the web view's drag destination turns them
// into the page's enter, over, drop and leave events (with local paths) and never lets the
// view open a dropped file. Drags of anything but files stay with the page.
#pragma once

#include <webkit2/webkit2.h>

namespace tovalen::webview {

void deliver_file_drops(WebKitWebView* view);

}  // namespace tovalen::webview

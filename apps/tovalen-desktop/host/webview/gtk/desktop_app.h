// The running desktop: one window `main` holding the web view, the three local origins, the
// framework services and the host's table. Lives on the main thread from start to exit.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "app_context.h"
#include "desktop_window_abi.h"
#include "dialog_service.h"
#include "preview_budget.h"
#include "preview_folders.h"

namespace tovalen::webview {

struct DesktopApp {
  std::unique_ptr<AppContext> context;
  const TovalenDesktopHost* host = nullptr;
  std::string invoke_key;
  bool automation = false;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  std::unique_ptr<DialogService> dialogs;
  std::unique_ptr<PathOpener> opener;
  bool page_requested = false;
  PreviewBudgets previews;  // what the local-file origin has served to each preview
  PreviewFolders folders;   // the folder each preview's files are served from
};

// Runs the desktop on the calling thread until the window closes (0). Without a display, or
// without a random source for the key, answers a non-zero value at once with `error` set.
int run_desktop(std::unique_ptr<AppContext> context, const TovalenDesktopHost& host, std::string& error);

// Shows the window and loads the page, once.
void show_page(DesktopApp& app);

}  // namespace tovalen::webview

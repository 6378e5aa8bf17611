// The running desktop: one window `main` holding the web view, the three local origins, the
// framework services and the host's table. Lives on the main thread from start to exit.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app_context.h"
#include "desktop_window_abi.h"
#include "dialog_service.h"
#include "embedded_pictures.h"
#include "page_stop.h"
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
  // The file the page last asked to read for a preview, since the page was last loaded.
  std::optional<std::string> previewed;
  // The notice for the page loaded after its process was ended, handed to it before it starts.
  std::string stopped_notice;
  guint unanswered_timer = 0;  // the patience with a page reported as not answering
  gint64 probe_sent_at = 0;    // when the unanswered probe of the page was sent (monotonic µs), or 0
  std::uint64_t probe_generation = 0;
  int restarts_without_preview = 0;
  unsigned patience_seconds = kUnansweredPatienceSeconds;  // with a page that stopped answering

  // The text whose embedded pictures were served last, shared with the worker that reads the next.
  std::shared_ptr<const ScannedText> scanned;

  PreviewFolders folders;   // the folder each preview's files are served from
};

// Runs the desktop on the calling thread until the window closes (0). Without a display, or
// without a random source for the key, answers a non-zero value at once with `error` set.
int run_desktop(std::unique_ptr<AppContext> context, const TovalenDesktopHost& host, std::string& error);

// Shows the window and loads the page, once.
void show_page(DesktopApp& app);

// Loads the page again, in a fresh web process, with `notice` for the user.
void restart_page(DesktopApp& app, std::string notice);

}  // namespace tovalen::webview

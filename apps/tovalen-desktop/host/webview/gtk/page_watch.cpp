#include "page_watch.h"

#include <cstdlib>

#include "desktop_app.h"
#include "page_stop.h"

namespace tovalen::webview {
namespace {

// Restarts in a row with no file read between them: the page itself cannot start, and loading
// it once more would only end the same way.
constexpr int kRestartsWithoutPreview = 3;

void cancel_patience(DesktopApp& app) {
  if (app.unanswered_timer == 0) return;
  g_source_remove(app.unanswered_timer);
  app.unanswered_timer = 0;
}

gboolean on_patience_over(gpointer data) {
  DesktopApp& app = *static_cast<DesktopApp*>(data);
  app.unanswered_timer = 0;
  // The process's end is reported by web-process-terminated, which loads the page again.
  if (app.view != nullptr && !webkit_web_view_get_is_web_process_responsive(app.view)) {
    webkit_web_view_terminate_web_process(app.view);
  }
  return G_SOURCE_REMOVE;
}

void on_responsive_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
  DesktopApp& app = *static_cast<DesktopApp*>(data);
  if (webkit_web_view_get_is_web_process_responsive(view)) return cancel_patience(app);
  if (app.unanswered_timer == 0) {
    app.unanswered_timer = g_timeout_add_seconds(kUnansweredPatienceSeconds, on_patience_over, &app);
  }
}

void on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  DesktopApp& app = *static_cast<DesktopApp*>(data);
  cancel_patience(app);
  if (app.window == nullptr) return;  // the window is closing
  app.restarts_without_preview = app.previewed ? 0 : app.restarts_without_preview + 1;
  if (app.restarts_without_preview >= kRestartsWithoutPreview) return;
  restart_page(app, page_stopped_notice(app.previewed));
  app.previewed.reset();
}

}  // namespace

WebKitWebContext* new_limited_web_context(bool automation) {
  const WebMemoryLimits limits =
      web_memory_limits(automation ? std::getenv("TOVALEN_WEB_MEMORY_LIMIT_MIB") : nullptr);
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(settings, limits.limit_mib);
  // Raised from the top down, each staying below the one above it as the engine requires.
  webkit_memory_pressure_settings_set_kill_threshold(settings, limits.kill);
  webkit_memory_pressure_settings_set_strict_threshold(settings, limits.strict);
  webkit_memory_pressure_settings_set_conservative_threshold(settings, limits.conservative);
  webkit_memory_pressure_settings_set_poll_interval(settings, limits.poll_seconds);
  auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", settings, nullptr));
  webkit_memory_pressure_settings_free(settings);
  return context;
}

void watch_page(DesktopApp& app) {
  g_signal_connect(app.view, "notify::is-web-process-responsive", G_CALLBACK(on_responsive_changed), &app);
  g_signal_connect(app.view, "web-process-terminated", G_CALLBACK(on_terminated), &app);
}

}  // namespace tovalen::webview

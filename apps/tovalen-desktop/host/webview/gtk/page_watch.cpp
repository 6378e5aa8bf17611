#include "page_watch.h"

#include <cstdint>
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

// The engine checks that the page answers only around input it sends: a page held while nobody
// touches the window would never be reported. So the page is asked a trivial question every
// kProbeSeconds (whether it could copy: answered on its own thread, and no script runs); one
// left unanswered for kUnansweredPatienceSeconds ends the page's process.
constexpr unsigned kProbeSeconds = 2;

void on_probe_answered(GObject* view, GAsyncResult* result, gpointer data) {
  auto* generation = static_cast<std::uint64_t*>(data);
  GError* error = nullptr;
  (void)webkit_web_view_can_execute_editing_command_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (error != nullptr) g_error_free(error);
  // The app outlives every probe: the view that answers is the app's, which lives until exit.
  DesktopApp* app = static_cast<DesktopApp*>(g_object_get_data(view, "tovalen-app"));
  if (app != nullptr && app->probe_generation == *generation) app->probe_sent_at = 0;
  delete generation;
}

gboolean on_probe_tick(gpointer data) {
  DesktopApp& app = *static_cast<DesktopApp*>(data);
  if (app.view == nullptr || app.window == nullptr) return G_SOURCE_CONTINUE;
  const gint64 now = g_get_monotonic_time();
  if (app.probe_sent_at != 0) {
    if (now - app.probe_sent_at >= gint64{app.patience_seconds} * G_USEC_PER_SEC) {
      app.probe_sent_at = 0;
      ++app.probe_generation;  // its answer, should it come, counts no more
      webkit_web_view_terminate_web_process(app.view);
    }
    return G_SOURCE_CONTINUE;
  }
  app.probe_sent_at = now;
  webkit_web_view_can_execute_editing_command(app.view, WEBKIT_EDITING_COMMAND_COPY, nullptr, on_probe_answered,
                                              new std::uint64_t(++app.probe_generation));
  return G_SOURCE_CONTINUE;
}

void on_responsive_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
  DesktopApp& app = *static_cast<DesktopApp*>(data);
  if (webkit_web_view_get_is_web_process_responsive(view)) return cancel_patience(app);
  if (app.unanswered_timer == 0) {
    app.unanswered_timer = g_timeout_add_seconds(app.patience_seconds, on_patience_over, &app);
  }
}

void on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  DesktopApp& app = *static_cast<DesktopApp*>(data);
  cancel_patience(app);
  app.probe_sent_at = 0;
  ++app.probe_generation;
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
  // Window tests run many windows side by side on a busy machine, where an ordinary large file
  // can hold a page longer than a user's patience: under automation the patience may be set.
  if (const char* seconds = app.automation ? std::getenv("TOVALEN_PAGE_PATIENCE_SECONDS") : nullptr) {
    const long parsed = std::strtol(seconds, nullptr, 10);
    if (parsed > 0 && parsed <= 3600) app.patience_seconds = static_cast<unsigned>(parsed);
  }
  g_signal_connect(app.view, "notify::is-web-process-responsive", G_CALLBACK(on_responsive_changed), &app);
  g_signal_connect(app.view, "web-process-terminated", G_CALLBACK(on_terminated), &app);
  g_object_set_data(G_OBJECT(app.view), "tovalen-app", &app);
  g_timeout_add_seconds(kProbeSeconds, on_probe_tick, &app);
}

}  // namespace tovalen::webview

#include "file_drop.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "drag_drop_event.h"

namespace tovalen::webview {
namespace {

// One drag at a time. GTK sends "drag-leave" right before "drag-drop", so a leave is only
// passed on when no drop follows it in the same turn of the main loop.
struct DropState {
  bool inside = false;          // the current drag of files is over the view
  bool awaiting_enter = false;  // the paths for the enter event were asked for
  bool announced = false;       // the enter event was sent
  bool dropping = false;        // the paths for the drop event were asked for
  guint leave_source = 0;
  double x = 0, y = 0;
};

void send(WebKitWebView* view, const DragDropEvent& event) {
  const std::string script = drag_drop_event_script(event);
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

DropState& state_of(GtkWidget* widget) {
  return *static_cast<DropState*>(g_object_get_data(G_OBJECT(widget), "tovalen-drop-state"));
}

GdkAtom file_target(GtkWidget* widget, GdkDragContext* context) {
  GtkTargetList* files = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add_uri_targets(files, 0);
  const GdkAtom target = gtk_drag_dest_find_target(widget, context, files);
  gtk_target_list_unref(files);
  return target;
}

void cancel_leave(DropState& state) {
  if (state.leave_source != 0) {
    g_source_remove(state.leave_source);
    state.leave_source = 0;
  }
}

std::vector<std::string> paths_of(GtkSelectionData* data) {
  std::vector<std::string> paths;
  gchar** uris = gtk_selection_data_get_uris(data);
  for (gchar** uri = uris; uri != nullptr && *uri != nullptr; ++uri) {
    gchar* path = g_filename_from_uri(*uri, nullptr, nullptr);
    if (path != nullptr) paths.emplace_back(path);
    g_free(path);
  }
  g_strfreev(uris);
  return paths;
}

gboolean on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer) {
  const GdkAtom target = file_target(widget, context);
  if (target == GDK_NONE) return FALSE;
  DropState& state = state_of(widget);
  cancel_leave(state);
  state.x = x;
  state.y = y;
  if (!state.inside) {
    state.inside = true;
    state.awaiting_enter = true;
    gtk_drag_get_data(widget, context, target, time);  // the enter event carries the paths
  } else if (state.announced) {
    send(WEBKIT_WEB_VIEW(widget), DragDropEvent{DragDropKind::Over, {}, state.x, state.y});
  }
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  g_signal_stop_emission_by_name(widget, "drag-motion");
  return TRUE;
}

gboolean send_leave(gpointer widget) {
  DropState& state = state_of(GTK_WIDGET(widget));
  const bool announced = state.announced;
  state = DropState{};
  if (announced) send(WEBKIT_WEB_VIEW(widget), DragDropEvent{DragDropKind::Leave, {}, 0, 0});
  return G_SOURCE_REMOVE;
}

void on_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer) {
  DropState& state = state_of(widget);
  if (!state.inside) return;
  cancel_leave(state);
  state.leave_source = g_idle_add(send_leave, widget);
  g_signal_stop_emission_by_name(widget, "drag-leave");
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer) {
  const GdkAtom target = file_target(widget, context);
  if (target == GDK_NONE) return FALSE;
  DropState& state = state_of(widget);
  cancel_leave(state);
  state.dropping = true;
  state.x = x;
  state.y = y;
  gtk_drag_get_data(widget, context, target, time);
  g_signal_stop_emission_by_name(widget, "drag-drop");
  return TRUE;
}

void on_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint time,
             gpointer) {
  DropState& state = state_of(widget);
  if (!state.awaiting_enter && !state.dropping) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  WebKitWebView* view = WEBKIT_WEB_VIEW(widget);
  // Answers arrive in the order they were asked for: the enter's paths before the drop's.
  if (state.awaiting_enter) {
    state.awaiting_enter = false;
    state.announced = true;
    send(view, DragDropEvent{DragDropKind::Enter, paths_of(data), state.x, state.y});
    return;
  }
  send(view, DragDropEvent{DragDropKind::Drop, paths_of(data), state.x, state.y});
  state = DropState{};
  gtk_drag_finish(context, TRUE, FALSE, time);
}

}  // namespace

void deliver_file_drops(WebKitWebView* view) {
  g_object_set_data_full(G_OBJECT(view), "tovalen-drop-state", new DropState{},
                         [](gpointer state) { delete static_cast<DropState*>(state); });
  // Connected before WebKit's own handlers run (they are the class handlers), which never see
  // a drag of files.
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), nullptr);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), nullptr);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), nullptr);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), nullptr);
}

}  // namespace tovalen::webview

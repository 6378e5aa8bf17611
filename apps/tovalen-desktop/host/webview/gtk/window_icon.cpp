#include "window_icon.h"

namespace tovalen::webview {

void set_window_icon(GtkWindow* window) {
  // The pixbuf reads the compiled bytes where they lie; nothing is copied or decoded.
  GdkPixbuf* icon = gdk_pixbuf_new_from_data(kWindowIconRgba, GDK_COLORSPACE_RGB, TRUE, 8, kWindowIconSide,
                                             kWindowIconSide, kWindowIconSide * 4, nullptr, nullptr);
  gtk_window_set_icon(window, icon);
  g_object_unref(icon);
}

}  // namespace tovalen::webview

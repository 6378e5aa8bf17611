// The window's icon: the icon set's 32 × 32 image, compiled into the library.
#pragma once

#include <gtk/gtk.h>

namespace tovalen::webview {

inline constexpr int kWindowIconSide = 32;
inline constexpr int kWindowIconBytes = kWindowIconSide * kWindowIconSide * 4;

// Straight RGBA, rows top to bottom (generated from icons/32x32.png at build time).
extern const unsigned char kWindowIconRgba[kWindowIconBytes];

// Gives the window that icon (the window system shows it in title bars and task switchers).
void set_window_icon(GtkWindow* window);

}  // namespace tovalen::webview

// The application identifier: names the desktop's folders (settings and annotations under the
// user's configuration folder, the key protector's master key under the user's data folder)
// and identifies the application to the window system.
#pragma once

#include <string_view>

namespace tovalen::desktop {

inline constexpr std::string_view kAppIdentifier = "app.tovalen.desktop";

}  // namespace tovalen::desktop

// The desktop face: the window library (libtovalen_desktop.so) is opened now, not before, so
// that a console start never loads the toolkit.
#pragma once

#include <optional>
#include <string>

namespace tovalen::host {

// Runs the window until it is closed and answers the process exit code: 0 then; 101 when the
// desktop cannot start ("Tovalen 桌面壳启动失败：" and the reason on standard error), such as
// on a machine without a display or without the window library.
int run_desktop(std::optional<std::string> startup_file);

}  // namespace tovalen::host

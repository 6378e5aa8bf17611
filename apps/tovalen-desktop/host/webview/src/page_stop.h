// The page's last line of defence, the part that needs no toolkit: the engine's own memory
// limits for the web process, which file the page was showing, and what the user is told when
// the page had to be ended (it stopped answering, or its process took more than the limit).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovalen::webview {

// A page the engine reports as not answering (it does so after about 3 s without an answer) is
// given this much longer before its process is ended.
inline constexpr unsigned kUnansweredPatienceSeconds = 10;

// The engine's memory pressure settings for the web process: it releases caches from the
// conservative fraction of the limit on, harder from the strict one, and ends the process at
// the kill fraction. The memory is measured every poll interval. The window's processes together
// are meant to stay within about 1.5 GB: the web process is ended at 1.25 GiB, which leaves the
// window process and the network process their few hundred MB; it is measured twice a second so
// that a page climbing fast is not far past the limit when it is seen.
struct WebMemoryLimits {
  unsigned limit_mib = 1280;
  double conservative = 0.4;
  double strict = 0.6;
  double kill = 1.0;
  double poll_seconds = 0.5;
};

// The limits, or, when `override_mib` is a whole number of at least 64 (window tests, under
// automation only), the same fractions of that limit.
WebMemoryLimits web_memory_limits(const char* override_mib);

// The path a page call asks to read for a preview (read_file_bytes with a JSON body {"path"}),
// or none for any other call.
std::optional<std::string> previewed_path(std::string_view command, bool bytes, std::string_view body);

// "预览 {name} 时页面无响应（或内存超过上限），已停止预览", the name being the path's last part;
// without a path, the same without the file.
std::string page_stopped_notice(const std::optional<std::string>& path);

// The script that hands the notice to the page loaded next, before any of its scripts run.
std::string page_stopped_script(std::string_view notice);

}  // namespace tovalen::webview

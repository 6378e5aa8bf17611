// The three local origins of the window: the page, the page's calls to the host, local files.
// Each is its own scheme with the one host name "localhost".
#pragma once

#include <string_view>

namespace tovalen::webview {

inline constexpr std::string_view kPageScheme = "tovalen";
inline constexpr std::string_view kIpcScheme = "ipc";
inline constexpr std::string_view kLocalFileScheme = "asset";

inline constexpr std::string_view kPageOrigin = "tovalen://localhost";
inline constexpr std::string_view kIpcOrigin = "ipc://localhost";
inline constexpr std::string_view kLocalFileOrigin = "asset://localhost";

inline constexpr std::string_view kOriginHost = "localhost";

}  // namespace tovalen::webview

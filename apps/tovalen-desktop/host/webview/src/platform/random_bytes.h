// Random bytes from the system's source.
#pragma once

#include <cstdint>
#include <span>

namespace tovalen::webview::platform {

// Fills every byte; false when the system's source fails.
bool fill_random(std::span<std::uint8_t> bytes);

}  // namespace tovalen::webview::platform

// The per-launch key that every page call must carry: 16 random bytes written as 20
// characters (Z85), given to the page's top frame only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovalen::webview {

// Z85: every 4 bytes become 5 characters of an alphabet without quotes or backslash.
std::string z85_encode(const std::array<std::uint8_t, 16>& bytes);

// A fresh key from the system's random source; none when the source fails.
std::optional<std::string> new_invoke_key();

// Compares in time independent of where the texts first differ.
bool same_key(std::string_view given, std::string_view expected);

}  // namespace tovalen::webview

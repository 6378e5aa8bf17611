// Unsigned decimal numbers as the formats write them (unit ids, shared-string indexes).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tovalen {

// ASCII digits only (at least one), optionally after one "+", fitting in 64 bits.
std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view text);

}  // namespace tovalen

// The order of unit ids: by kind text, then by the number after the colon.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

namespace tovalen {

// (text before the first ":", number) when the rest is an unsigned decimal that fits in 64 bits
// (ASCII digits, at least one, optionally after one "+"); otherwise (whole id, 0).
std::pair<std::string_view, std::uint64_t> unit_sort_key(std::string_view id);

// Orders by key; equal keys fall back to the whole id bytes so that equal ids stay adjacent.
bool unit_id_less(std::string_view a, std::string_view b);

// The same order for ids whose keys were worked out already.
bool unit_key_less(const std::pair<std::string_view, std::uint64_t>& ka, std::string_view a,
                   const std::pair<std::string_view, std::uint64_t>& kb, std::string_view b);

}  // namespace tovalen

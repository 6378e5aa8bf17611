// The two values every revision of one apply shares or starts from: the time stamp and the
// first free revision id.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovalen {

// "YYYY-MM-DDTHH:MM:SSZ" in UTC, whole seconds; a time before 1970 gives 1970-01-01T00:00:00Z.
std::string revision_time_stamp(std::chrono::system_clock::time_point now);

// The largest value of every w:id="digits" in the text that fits in 32 bits (others are
// ignored), or none when there is no such value.
std::optional<std::uint32_t> largest_revision_id(std::string_view document);

}  // namespace tovalen

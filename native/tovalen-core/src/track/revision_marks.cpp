#include "track/revision_marks.h"

#include <cstdio>
#include <limits>

namespace tovalen {

std::string revision_time_stamp(std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  auto seconds = floor<std::chrono::seconds>(now);
  if (seconds.time_since_epoch().count() < 0) seconds = sys_seconds{};
  const auto day = floor<days>(seconds);
  const year_month_day date{day};
  const hh_mm_ss time{seconds - day};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u" "T%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

std::optional<std::uint32_t> largest_revision_id(std::string_view document) {
  constexpr std::string_view kPrefix = "w:id=\"";
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  std::optional<std::uint32_t> largest;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t at = document.find(kPrefix, pos);
    if (at == std::string_view::npos) break;
    std::size_t p = at + kPrefix.size();
    pos = p;
    std::uint64_t value = 0;
    bool fits = true;
    const std::size_t digits_begin = p;
    while (p < document.size() && document[p] >= '0' && document[p] <= '9') {
      value = value * 10 + static_cast<std::uint64_t>(document[p] - '0');
      if (value > kMax) {
        fits = false;
        value = kMax;  // keep reading the digits; the number is ignored
      }
      ++p;
    }
    // A run of digits closed by a quote. Digits outside ASCII never parse as a number, so a
    // value that mixes them in is ignored either way.
    if (p == digits_begin || p >= document.size() || document[p] != '"') continue;
    pos = p + 1;
    if (fits && (!largest || value > *largest)) largest = static_cast<std::uint32_t>(value);
  }
  return largest;
}

}  // namespace tovalen

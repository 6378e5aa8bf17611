#include "diff/unit_order.h"

namespace tovalen {

std::pair<std::string_view, std::uint64_t> unit_sort_key(std::string_view id) {
  const std::size_t colon = id.find(':');
  if (colon == std::string_view::npos) return {id, 0};
  std::string_view rest = id.substr(colon + 1);
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  if (rest.empty()) return {id, 0};
  std::uint64_t n = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return {id, 0};
    const auto d = static_cast<std::uint64_t>(c - '0');
    if (n > (UINT64_MAX - d) / 10) return {id, 0};
    n = n * 10 + d;
  }
  return {id.substr(0, colon), n};
}

bool unit_id_less(std::string_view a, std::string_view b) {
  const auto ka = unit_sort_key(a);
  const auto kb = unit_sort_key(b);
  // std::string_view compares bytes as unsigned char, so a proper prefix sorts first.
  if (const int c = ka.first.compare(kb.first); c != 0) return c < 0;
  if (ka.second != kb.second) return ka.second < kb.second;
  return a < b;
}

}  // namespace tovalen

/*
 * Orders unit ids by the text before the colon, then by the number after it, then by the whole id
 * bytes.
 */
#include "diff/unit_order.h"

#include "lib/decimal.h"

namespace tovalen {

std::pair<std::string_view, std::uint64_t> unit_sort_key(std::string_view id) {
  const std::size_t colon = id.find(':');
  // An id without a colon, or whose tail is not a fitting number, keys on its whole text with 0;
  // for example, "sheet:x" gives ("sheet:x", 0).
  if (colon == std::string_view::npos) return {id, 0};
  const auto n = parse_unsigned_decimal(id.substr(colon + 1));
  if (!n) return {id, 0};
  return {id.substr(0, colon), *n};
}

bool unit_id_less(std::string_view a, std::string_view b) {
  return unit_key_less(unit_sort_key(a), a, unit_sort_key(b), b);
}

bool unit_key_less(const std::pair<std::string_view, std::uint64_t>& ka, std::string_view a,
                   const std::pair<std::string_view, std::uint64_t>& kb, std::string_view b) {
  // std::string_view compares bytes as unsigned char, so a proper prefix sorts first.
  if (const int c = ka.first.compare(kb.first); c != 0) return c < 0;
  if (ka.second != kb.second) return ka.second < kb.second;
  return a < b;
}

}  // namespace tovalen

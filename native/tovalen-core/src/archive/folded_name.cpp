#include "archive/folded_name.h"

#include <utf8proc.h>

#include <cstdlib>

namespace tovalen {

std::string folded_name(std::string_view name) {
  // Decomposed, folded and composed again: NFC of the folded text.
  utf8proc_uint8_t* mapped = nullptr;
  const utf8proc_ssize_t n =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(name.data()), static_cast<utf8proc_ssize_t>(name.size()),
                   &mapped, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD));
  if (n < 0) return std::string(name);
  std::string out(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(n));
  std::free(mapped);
  return out;
}

std::string folded_path(const std::vector<std::string>& components, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count && i < components.size(); ++i) {
    if (i > 0) out.push_back('/');
    out += folded_name(components[i]);
  }
  return out;
}

}  // namespace tovalen

/*
 * Strips a raw tag name down to its local name, or to nothing when it is not UTF-8.
 */
#include "xml/xml_name.h"

#include "lib/utf8.h"

namespace tovalen {

std::string_view xml_local_name(std::string_view raw_name) {
  if (!utf8::is_valid(raw_name)) return {};
  const std::size_t colon = raw_name.rfind(':');
  return colon == std::string_view::npos ? raw_name : raw_name.substr(colon + 1);
}

}  // namespace tovalen

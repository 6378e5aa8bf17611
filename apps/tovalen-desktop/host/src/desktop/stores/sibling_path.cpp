/*
 * Derives a sibling path by replacing or appending a file-name extension.
 */
#include "desktop/stores/sibling_path.h"

namespace tovalen::desktop {

std::string with_extension(const std::string& path, std::string_view extension) {
  const std::size_t slash = path.rfind('/');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  // A dot in a folder or at the name's start is no extension: /d/.cfg becomes /d/.cfg.tmp.
  const bool has_extension = dot != std::string::npos && dot > name_start;
  std::string sibling = has_extension ? path.substr(0, dot) : path;
  sibling += '.';
  sibling += extension;
  return sibling;
}

}  // namespace tovalen::desktop

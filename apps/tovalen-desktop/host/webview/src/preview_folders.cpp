/*
 * Names the folder of a local path and tests by text alone whether another path lies below it, and
 * keeps each preview's first folder binding in a most-recently-used list capped at kRemembered.
 */
#include "preview_folders.h"

namespace tovalen::webview {

std::string folder_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::optional<std::string> path_below(std::string_view folder, std::string_view path) {
  if (folder == ".") {
    if (path.starts_with('/') || path.empty()) return std::nullopt;
    return std::string(path);
  }
  const std::string prefix = folder == "/" ? std::string("/") : std::string(folder) + "/";
  // The appended slash keeps "/home/u/sitea.png" out, and a path equal to the prefix names the
  // folder itself rather than a file below it.
  if (!path.starts_with(prefix) || path.size() == prefix.size()) return std::nullopt;
  return std::string(path.substr(prefix.size()));
}

PreviewFolders::Bound* PreviewFolders::find(std::string_view id) {
  for (auto it = bounds_.begin(); it != bounds_.end(); ++it) {
    if (it->first == id) {
      // Moving the found entry to the front makes each lookup count as use, so bind's eviction
      // drops the least recently found.
      bounds_.splice(bounds_.begin(), bounds_, it);
      return &bounds_.front().second;
    }
  }
  return nullptr;
}

void PreviewFolders::bind(std::string_view id, Bound bound) {
  if (find(id) != nullptr) return;
  bounds_.emplace_front(std::string(id), std::move(bound));
  if (bounds_.size() > kRemembered) bounds_.pop_back();
}

}  // namespace tovalen::webview

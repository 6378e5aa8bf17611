// The folder each preview is bound to: that of its first answer (the file the panel shows),
// held open from then on. Every later answer of the preview is a file that really lies within
// it (see platform::PreviewFolder); a link clicked in the preview leads only within a preview
// the window already serves.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/preview_folder.h"

namespace tovalen::webview {

// The folder of the local path `path` as the bound names it: "/" for a file at the root, "." for
// a name relative to the working folder that has no folder of its own.
std::string folder_of(std::string_view path);

// `path` relative to `folder` (as folder_of names it) when it lies below it by its name;
// nothing when it does not.
std::optional<std::string> path_below(std::string_view folder, std::string_view path);

class PreviewFolders {
 public:
  struct Bound {
    std::string folder;  // as folder_of names it
    std::string chosen;  // the name, in that folder, of the file the user chose
    // The folder held open; none while the preview's first answer is still opening it, or when
    // it could not be opened (`unopened`).
    std::shared_ptr<const platform::PreviewFolder> opened;
    bool unopened = false;
  };

  // The folder the preview `id` is bound to, if it has one yet.
  Bound* find(std::string_view id);

  // Binds the preview `id` to `bound`, unless it is bound already: the first binding stays.
  void bind(std::string_view id, Bound bound);

  // How many previews are remembered; the least recently used is forgotten first.
  static constexpr std::size_t kRemembered = 64;

 private:
  std::list<std::pair<std::string, Bound>> bounds_;  // most recently used first
};

}  // namespace tovalen::webview

#include "desktop/stores/annotation_file.h"

#include "desktop/stores/strict_json.h"
#include "lib/pretty_json_writer.h"
#include "platform/files.h"

namespace tovalen::desktop {

std::optional<std::string> annotations_text(const json& map) { return write_pretty_json(map); }

std::optional<json> annotations_from_text(std::string_view text) {
  std::optional<StrictObject> read = read_strict_object(text, kAnnotationsMaxDepth);
  if (!read) return std::nullopt;
  return std::move(read->object);
}

std::optional<json> annotations_load(const std::string& path) {
  std::string text;
  if (tovalen::platform::read_whole_file(path, text)) return std::nullopt;
  return annotations_from_text(text);
}

}  // namespace tovalen::desktop

/*
 * Turns the annotation map into file text with PrettyJsonOut, handing values it marks unusual to
 * write_pretty_json. It reads text back strictly through read_strict_object, limited to
 * kAnnotationsMaxDepth levels, and reads files only up to kAnnotationsMaxBytes.
 */
#include "desktop/stores/annotation_file.h"

#include "desktop/stores/strict_json.h"
#include "lib/pretty_json_writer.h"

namespace tovalen::desktop {

bool write_annotations_text(const json& map, std::string& out) {
  out.clear();
  try {
    PrettyJsonOut writer(out);
    if (!writer.value(map, 0)) return false;
    if (writer.unusual()) {  // a value no file holds: the library writes it
      std::optional<std::string> text = write_pretty_json(map);
      if (!text) return false;
      out = std::move(*text);
    }
  } catch (const json::exception&) {
    return false;
  }
  return true;
}

std::optional<std::string> annotations_text(const json& map) {
  std::string out;
  if (!write_annotations_text(map, out)) return std::nullopt;
  return out;
}

std::optional<json> annotations_from_text(std::string_view text) {
  std::optional<StrictObject> read = read_strict_object(text, kAnnotationsMaxDepth);
  if (!read) return std::nullopt;
  return std::move(read->object);
}

std::optional<tovalen::platform::IoError> read_annotations_file(const std::string& path, std::string& out) {
  tovalen::platform::FileIdentity file{};
  return tovalen::platform::read_whole_file(path, out, kAnnotationsMaxBytes, file);
}

std::optional<json> annotations_load(const std::string& path) {
  std::string text;
  // Any read error, a file too large included, gives none.
  if (read_annotations_file(path, text)) return std::nullopt;
  return annotations_from_text(text);
}

}  // namespace tovalen::desktop

// The inspection snapshot: numbered units bound to the SHA-256 of the source file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json_text.h"

namespace tovalen {

inline constexpr std::string_view kProducer = "tovalen-core/1.2.1";

struct Unit {
  std::string id;     // kind ":" number, counted from 1
  std::string kind;
  std::string label;
  std::string text;
  std::string textSha256;
  std::optional<std::string> note;
};

struct ShadowDescriptor {
  std::string granularity;
  std::string sourceSha256;
};

struct SourceInfo {
  std::string path;       // display form of the resolved path
  std::string extension;
  std::uint64_t bytes = 0;
  std::string sha256;
};

struct ShadowDoc {
  ShadowDescriptor shadow;
  std::string format;
  SourceInfo source;
  json summary;
  std::vector<Unit> units;
};

// kind from the id (text before the first ":", "document" without one), textSha256 from text.
Unit make_unit(std::string id, std::string label, std::string text);
Unit make_unit_borrowed(std::string id, std::string label, std::string_view text);

// Granularity by format id.
std::string_view granularity_for(std::string_view format_id);

json to_json(const ShadowDescriptor& d);
json to_json(const SourceInfo& s);
json to_json(const Unit& u);
json to_json(const ShadowDoc& doc);

// A unit in declaration order ("id", "kind", "label", "text", "textSha256", "note").
ordered_json serialize_unit(const Unit& u);

}  // namespace tovalen

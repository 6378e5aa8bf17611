// The fixed table of known formats: identified by file extension alone, never by content.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tovalen {

enum class ExtractSupport : std::uint8_t { None = 0, Native = 1, External7z = 2 };

struct Caps {
  bool inspect;
  bool diff;
  bool apply;
  bool annotate;
  ExtractSupport extract;
};

struct FormatSpec {
  std::string_view id;
  std::string_view label;
  std::span<const std::string_view> extensions;
  std::string_view viewer;
  Caps caps;
};

struct LegacyFormat {
  std::string_view extension;
  std::string_view reason;
};

std::span<const FormatSpec> formats();
const FormatSpec& fallback_format();
std::span<const LegacyFormat> legacy_formats();

// Text after the last "." with ASCII letters lower-cased; empty when there is no ".".
std::string file_extension(std::string_view name);

// file_extension of the path's file name (empty without one), the name read as text with any
// byte that is not UTF-8 as U+FFFD: a name is bytes, and one written in another encoding (GBK
// from an archive made on Chinese Windows) still has its extension.
std::string path_extension(std::string_view path);

// Leading dots removed and ASCII lower-cased before the lookup; never the fallback row.
const FormatSpec* format_for_extension(std::string_view extension);
const LegacyFormat* legacy_format_for_extension(std::string_view extension);

nlohmann::json serialize_format_spec(const FormatSpec& spec);

// The result of document.formats: {"formats", "refused", "fallback"}.
nlohmann::json list_formats();

}  // namespace tovalen

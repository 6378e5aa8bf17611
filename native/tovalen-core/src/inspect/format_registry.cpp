/*
 * Maps a file extension to one fixed row of format label, viewer and capabilities, and serializes
 * the tables as JSON. Callers get an extension from a name with file_extension or path_extension.
 * format_for_extension normalizes it and scans kFormats in order, and legacy_format_for_extension
 * checks the separate refused table the same way. The fallback row is reached only through
 * fallback_format and list_formats.
 */
#include "inspect/format_registry.h"

#include "lib/utf8.h"
#include "platform/path_text.h"

namespace tovalen {
namespace {

using E = ExtractSupport;
using sv = std::string_view;

constexpr std::array<sv, 9> kImage{"png", "jpg", "jpeg", "gif", "webp", "svg", "bmp", "ico", "avif"};
constexpr std::array<sv, 2> kHtml{"html", "htm"};
constexpr std::array<sv, 10> kText{"txt", "md", "markdown", "json", "yaml", "yml", "toml", "csv", "log", "xml"};
constexpr std::array<sv, 1> kPdf{"pdf"};
constexpr std::array<sv, 1> kDocx{"docx"};
constexpr std::array<sv, 1> kXlsx{"xlsx"};
constexpr std::array<sv, 1> kPptx{"pptx"};
// Macro-enabled Office files and EPUB are listed here, so docm resolves to the archive row, not
// docx. An extension must appear in one row only, because the lookup returns the first match.
constexpr std::array<sv, 7> kArchive{"zip", "jar", "apk", "docm", "xlsm", "pptm", "epub"};
constexpr std::array<sv, 9> kArchiveExternal{"rar", "7z", "tar", "gz", "tgz", "bz2", "xz", "iso", "cab"};
constexpr std::array<sv, 1> kPsd{"psd"};
constexpr std::array<sv, 4> kModel3d{"stl", "obj", "gltf", "glb"};
constexpr std::array<sv, 1> kCad2d{"dxf"};

// Each Caps initializer follows declaration order: inspect, diff, apply, annotate, extract. Only
// the docx row allows apply, and only the two archive rows set extract and clear annotate.
const std::array<FormatSpec, 12> kFormats{{
    {"image", "图片", kImage, "ImageViewer", {false, false, false, true, E::None}},
    {"html", "网页", kHtml, "HtmlViewer", {true, true, false, true, E::None}},
    {"text", "纯文本", kText, "TextViewer", {true, true, false, true, E::None}},
    {"pdf", "PDF", kPdf, "PdfViewer", {true, true, false, true, E::None}},
    {"docx", "Word 文档", kDocx, "DocxViewer", {true, true, true, true, E::None}},
    {"xlsx", "Excel 表格", kXlsx, "SheetViewer", {true, true, false, true, E::None}},
    {"pptx-outline", "PPT 大纲", kPptx, "OfficeOutlineViewer", {true, true, false, true, E::None}},
    {"archive", "压缩包", kArchive, "ZipViewer", {true, false, false, false, E::Native}},
    {"archive-external", "压缩包（需外部解包器）", kArchiveExternal, "UnsupportedViewer",
     {true, false, false, false, E::External7z}},
    {"psd", "Photoshop 文档", kPsd, "PsdViewer", {false, false, false, true, E::None}},
    {"model3d", "3D 模型", kModel3d, "ModelViewer", {false, false, false, true, E::None}},
    {"cad2d", "CAD 图纸", kCad2d, "ModelViewer", {false, false, false, true, E::None}},
}};

// Its extension list is empty, so no lookup can return this row.
const FormatSpec kFallback{"unsupported", "未识别", {}, "UnsupportedViewer", {false, false, false, true, E::None}};

// These extensions are absent from kFormats, so format_for_extension gives nullptr for them and
// only this table carries the reason.
const std::array<LegacyFormat, 3> kLegacy{{
    {"doc",
     "旧版 .doc 是二进制格式：Tovalen 不伪造「无损可编辑」。请保留原件后用 Word/WPS/LibreOffice 另存为 "
     ".docx，再执行 inspect/apply。"},
    {"xls", "旧版 .xls 是二进制格式，请先另存为 .xlsx。"},
    {"ppt", "旧版 .ppt 是二进制格式，请先另存为 .pptx。"},
}};

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Only A-Z change, and every byte of a multi-byte UTF-8 sequence is 0x80 or above and passes
    // through unchanged, so "ÄBc" becomes "Äbc".
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string lookup_key(std::string_view extension) {
  while (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
  return ascii_lower(extension);
}

std::string_view extract_name(ExtractSupport e) {
  switch (e) {
    case E::Native: return "native";
    case E::External7z: return "external7z";
    case E::None: break;
  }
  // Reached for None and for any value outside the enum, which has no case in the switch.
  return "none";
}

}  // namespace

std::span<const FormatSpec> formats() { return kFormats; }
const FormatSpec& fallback_format() { return kFallback; }
std::span<const LegacyFormat> legacy_formats() { return kLegacy; }

std::string file_extension(std::string_view name) {
  // rfind searches the whole string, not just the last path component, so "dir.v2/file" yields
  // "v2/file" and "trailing." yields an empty string.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  return ascii_lower(name.substr(dot + 1));
}

std::string path_extension(std::string_view path) {
  const auto name = platform::file_name(path);
  return name ? file_extension(utf8::decode_lossy(*name)) : std::string();
}

const FormatSpec* format_for_extension(std::string_view extension) {
  const std::string key = lookup_key(extension);
  if (key.empty()) return nullptr;
  for (const FormatSpec& spec : kFormats) {
    for (std::string_view ext : spec.extensions) {
      if (ext == key) return &spec;
    }
  }
  return nullptr;
}

const LegacyFormat* legacy_format_for_extension(std::string_view extension) {
  const std::string key = lookup_key(extension);
  // There is no empty-key check here, and an empty key matches none of the three legacy
  // extensions.
  for (const LegacyFormat& legacy : kLegacy) {
    if (legacy.extension == key) return &legacy;
  }
  return nullptr;
}

nlohmann::json serialize_format_spec(const FormatSpec& spec) {
  nlohmann::json extensions = nlohmann::json::array();
  for (std::string_view ext : spec.extensions) extensions.push_back(ext);
  return {
      {"id", spec.id},
      {"label", spec.label},
      {"extensions", std::move(extensions)},
      {"viewer", spec.viewer},
      {"caps",
       {{"inspect", spec.caps.inspect},
        {"diff", spec.caps.diff},
        {"apply", spec.caps.apply},
        {"annotate", spec.caps.annotate},
        {"extract", extract_name(spec.caps.extract)}}},
  };
}

nlohmann::json list_formats() {
  nlohmann::json rows = nlohmann::json::array();
  for (const FormatSpec& spec : kFormats) rows.push_back(serialize_format_spec(spec));
  nlohmann::json refused = nlohmann::json::array();
  for (const LegacyFormat& legacy : kLegacy) {
    refused.push_back({{"extension", legacy.extension}, {"reason", legacy.reason}});
  }
  // Rows keep table order, and the fallback row is serialized on its own rather than inside
  // "formats".
  return {{"formats", std::move(rows)}, {"refused", std::move(refused)}, {"fallback", serialize_format_spec(kFallback)}};
}

}  // namespace tovalen

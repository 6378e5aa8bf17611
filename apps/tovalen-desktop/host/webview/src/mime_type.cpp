/*
 * Picks the MIME type of a file served to a page. sniff_mime_type tests the leading bytes for HTML
 * and then against a list of signatures. page_mime_type prefers that match, falls back to the
 * path's extension, and finally uses "text/html". Checks run in a fixed order and the first match
 * wins, so an earlier signature shadows a later one sharing its prefix.
 */
#include "mime_type.h"

#include <array>
#include <cctype>
#include <utility>

namespace tovalen::webview {
namespace {

// Returns false, rather than reading past the end, when the bytes are shorter than `at` plus the
// prefix. Short or empty input simply matches nothing.
bool starts_with_bytes(std::string_view bytes, std::string_view prefix, std::size_t at = 0) {
  return bytes.size() >= at + prefix.size() && bytes.substr(at, prefix.size()) == prefix;
}

// Lowercases each byte as an unsigned char, so bytes above 0x7F are passed to tolower in its valid
// range.
bool iequals_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Skips leading ASCII whitespace, then accepts an HTML comment opener or a listed tag in any
// letter case. A tag counts only when a space or ">" follows it, so "<divx>" and "<br/>" are not
// HTML. A tag that ends the input is not enough either.
bool looks_like_html(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r' ||
                              bytes[i] == '\f')) {
    ++i;
  }
  const std::string_view rest = bytes.substr(i);
  if (starts_with_bytes(rest, "<!--")) return true;
  static constexpr std::array<std::string_view, 16> kTags{
      "<!DOCTYPE HTML", "<HTML", "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT",
      "<TABLE",         "<A",    "<STYLE", "<TITLE", "<B",      "<BODY", "<BR", "<P"};
  for (std::string_view tag : kTags) {
    if (rest.size() > tag.size() && iequals_ascii(rest.substr(0, tag.size()), tag) &&
        (rest[tag.size()] == ' ' || rest[tag.size()] == '>')) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<std::string_view> sniff_mime_type(std::string_view b) {
  using namespace std::string_view_literals;
  if (looks_like_html(b)) return "text/html";
  if (starts_with_bytes(b, "\x89PNG\r\n\x1A\n"sv)) return "image/png";
  if (starts_with_bytes(b, "\xFF\xD8\xFF"sv)) return "image/jpeg";
  if (starts_with_bytes(b, "GIF87a"sv) || starts_with_bytes(b, "GIF89a"sv)) return "image/gif";
  // RIFF files are told apart by the form type at offset 8.
  if (starts_with_bytes(b, "RIFF"sv) && starts_with_bytes(b, "WEBP"sv, 8)) return "image/webp";
  if (starts_with_bytes(b, "RIFF"sv) && starts_with_bytes(b, "WAVE"sv, 8)) return "audio/x-wav";
  if (starts_with_bytes(b, "\x00\x00\x01\x00"sv)) return "image/vnd.microsoft.icon";
  if (starts_with_bytes(b, "BM"sv)) return "image/bmp";
  // AVIF is tested before the generic "ftyp" check, which would otherwise report it as video/mp4.
  if (starts_with_bytes(b, "ftypavif"sv, 4)) return "image/avif";
  if (starts_with_bytes(b, "ftyp"sv, 4)) return "video/mp4";
  if (starts_with_bytes(b, "\x1A\x45\xDF\xA3"sv)) return "video/webm";
  if (starts_with_bytes(b, "ID3"sv)) return "audio/mpeg";
  if (starts_with_bytes(b, "OggS"sv)) return "audio/ogg";
  if (starts_with_bytes(b, "fLaC"sv)) return "audio/x-flac";
  if (starts_with_bytes(b, "PK\x03\x04"sv)) return "application/zip";
  if (starts_with_bytes(b, "\x1F\x8B"sv)) return "application/gzip";
  if (starts_with_bytes(b, "7z\xBC\xAF\x27\x1C"sv)) return "application/x-7z-compressed";
  if (starts_with_bytes(b, "Rar!\x1A\x07"sv)) return "application/vnd.rar";
  return std::nullopt;
}

std::string_view page_mime_type(std::string_view path, std::string_view bytes) {
  // An ".svg" path skips sniffing, so an SVG that starts like HTML is still image/svg+xml. The
  // test is case-sensitive, so ".SVG" is sniffed.
  const bool svg = path.size() >= 4 && path.substr(path.size() - 4) == ".svg";
  if (!svg) {
    if (std::optional<std::string_view> sniffed = sniff_mime_type(bytes); sniffed && *sniffed != "text/plain") {
      return *sniffed;
    }
  }
  // The extension is everything after the last dot, even a dot in a folder name. For example,
  // "dir.v2/readme" gives "v2/readme", which matches no row.
  const std::size_t dot = path.rfind('.');
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kByExtension{{
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"csv", "text/csv"},
      {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},
      {"bin", "application/octet-stream"},
      {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
  }};
  for (const auto& [extension, type] : kByExtension) {
    if (ext == extension) return type;
  }
  // No extension, or one outside the table such as "map", is served as HTML.
  return "text/html";
}

}  // namespace tovalen::webview

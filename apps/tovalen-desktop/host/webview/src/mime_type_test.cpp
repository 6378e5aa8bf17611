/*
 * Pins the order page_mime_type follows: content signatures first, then the extension table, then
 * "text/html". An ".svg" path skips the first step. Each row pairs a path and leading bytes with
 * the type expected.
 */
#include "mime_type.h"

#include <gtest/gtest.h>

namespace tovalen::webview {
namespace {

using namespace std::string_literals;

TEST(MimeType, LeadingBytesFirstThenTheExtensionThenHtml) {
  // Rows where extension and bytes disagree show which wins. JPEG bytes under ".bin" and HTML
  // under ".txt" are sniffed, while "<divx>" under ".txt" falls back to the extension.
  struct Case {
    const char* path;
    std::string bytes;
    const char* type;
  } cases[] = {
      {"index.html", "<!DOCTYPE html><html>", "text/html"},
      {"a.js", "import x from 'y'", "text/javascript"},
      {"w.mjs", "self.onmessage=1", "text/javascript"},
      {"a.css", "body{}", "text/css"},
      {"a.less", "x", "text/css"},
      {"a.js.map", "{\"version\":3}", "text/html"},  // "map" is in no row
      {"data.json", "{}", "application/json"},
      {"a.jsonld", "{}", "application/ld+json"},
      {"a.csv", "a,b", "text/csv"},
      {"a.txt", "plain", "text/plain"},
      {"favicon.ico", "\x00\x00\x01\x00"s, "image/vnd.microsoft.icon"},
      {"noext", "plain", "text/html"},
      {"logo.png", "\x89PNG\r\n\x1A\n...."s, "image/png"},
      {"photo.bin", "\xFF\xD8\xFF\xE0"s, "image/jpeg"},  // content before extension
      {"clip.mp4", "\x00\x00\x00\x18" "ftypisom"s, "video/mp4"},
      {"pic.avif", "\x00\x00\x00\x1C" "ftypavif"s, "image/avif"},
      {"a.txt", "  <div>x</div>", "text/html"},  // recognised as HTML whatever the extension
      {"a.txt", "<divx>", "text/plain"},
      {"icon.svg", "<html >", "image/svg+xml"},  // .svg never sniffed
      {"a.zip", "PK\x03\x04rest"s, "application/zip"},
      {"a.gif", "GIF89a", "image/gif"},
      {"a.webp", "RIFF\x10\x00\x00\x00WEBPVP8 "s, "image/webp"},
      {"a.wav", "RIFF\x10\x00\x00\x00WAVEfmt "s, "audio/x-wav"},
      {"a.webm", "\x1A\x45\xDF\xA3"s, "video/webm"},
      {"a.mp3", "ID3\x03"s, "audio/mpeg"},
      {"a.gz", "\x1F\x8B\x08"s, "application/gzip"},
  };
  for (const Case& c : cases) EXPECT_EQ(page_mime_type(c.path, c.bytes), c.type) << c.path << " " << c.bytes;
}

}  // namespace
}  // namespace tovalen::webview

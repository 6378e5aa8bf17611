// The page carried inside the program: every file of the built page, brotli-compressed, under
// its key ("/index.html", "/assets/index-1a2b3c4d.js"), with the script hashes the page's
// policy admits. Made when the program is built (tools/page_asset_pack.cpp); nothing of the
// page is read from disk at run time.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tovalen::webview {

struct AssetEntry {
  std::string_view key;
  const unsigned char* data = nullptr;  // brotli stream
  std::size_t compressed_size = 0;
  std::size_t size = 0;  // decompressed
};

struct AssetTable {
  std::span<const AssetEntry> entries;
  // "'sha256-<base64>'", one per script file (".js", ".mjs"), in key order.
  std::span<const std::string_view> script_hashes;
};

struct FoundAsset {
  std::string_view key;
  std::string bytes;  // decompressed
};

// The entry under exactly `key`, decompressed; none when there is no such key or its data
// cannot be decompressed to its recorded size.
std::optional<FoundAsset> read_asset(const AssetTable& table, std::string_view key);

// The first entry of "/" + path, "/" + path + ".html", "/" + path + "/index.html",
// "/index.html"; `path` is a cleaned request path without its leading "/".
std::optional<FoundAsset> lookup_asset(const AssetTable& table, std::string_view path);

// The embedded page of this build.
const AssetTable& embedded_page_assets();

}  // namespace tovalen::webview

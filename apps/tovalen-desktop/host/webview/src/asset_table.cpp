/*
 * Finds and decompresses assets of the embedded page. read_asset searches the entries in order for
 * an exact key and decodes its brotli stream into a buffer of the recorded size. lookup_asset
 * tries several keys derived from a request path, ending with the index page.
 */
#include "asset_table.h"

#include <brotli/decode.h>

#include <string>

namespace tovalen::webview {

std::optional<FoundAsset> read_asset(const AssetTable& table, std::string_view key) {
  for (const AssetEntry& entry : table.entries) {
    if (entry.key != key) continue;
    // The buffer is sized to the recorded decompressed size; decoded passes that capacity in and
    // gets the written length back.
    std::string bytes(entry.size, '\0');
    std::size_t decoded = entry.size;
    const BrotliDecoderResult result = BrotliDecoderDecompress(
        entry.compressed_size, entry.data, &decoded, reinterpret_cast<std::uint8_t*>(bytes.data()));
    // Output that would exceed the buffer fails in the decoder, and shorter output fails the size
    // check, so only exact sizes are served.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != entry.size) return std::nullopt;
    return FoundAsset{entry.key, std::move(bytes)};
  }
  return std::nullopt;
}

std::optional<FoundAsset> lookup_asset(const AssetTable& table, std::string_view path) {
  const std::string base = "/" + std::string(path);
  // For path "docs" the keys tried are "/docs", "/docs.html", "/docs/index.html", then
  // "/index.html", so unknown paths get the index page. An entry that fails to decompress falls
  // through to the next key.
  for (const std::string& key : {base, base + ".html", base + "/index.html", std::string("/index.html")}) {
    if (std::optional<FoundAsset> found = read_asset(table, key)) return found;
  }
  return std::nullopt;
}

}  // namespace tovalen::webview

// The page of this build, as packed into the program.
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <gtest/gtest.h>

#include <regex>

#include "asset_table.h"
#include "page_document_check.h"

namespace tovalen::webview {
namespace {

// Forms the CSP hash source of a script: the SHA-256 of its bytes, base64-encoded by
// EVP_EncodeBlock into 44 characters plus a NUL, which fits the 64-byte buffer, then wrapped as
// 'sha256-…'.
std::string hash_source(const std::string& bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  unsigned char text[64] = {};
  EVP_EncodeBlock(text, digest, sizeof digest);
  return "'sha256-" + std::string(reinterpret_cast<char*>(text)) + "'";
}

// Reads /index.html from the table, expects no inline content problem and fixed markup, then
// captures the entry script and stylesheet paths by regex. Each captured path must be served by
// the table.
TEST(EmbeddedPage, TheDocumentNamesAnEntryScriptAndAStylesheetOfTheTableAndNothingInline) {
  const AssetTable& table = embedded_page_assets();
  const auto page = read_asset(table, "/index.html");
  ASSERT_TRUE(page.has_value());
  EXPECT_FALSE(inline_content_problem(page->bytes).has_value());
  EXPECT_NE(page->bytes.find("<html lang=\"zh-CN\">"), std::string::npos);
  EXPECT_NE(page->bytes.find("<title>Tovalen</title>"), std::string::npos);
  EXPECT_NE(page->bytes.find("<div id=\"root\"></div>"), std::string::npos);

  std::smatch script, style;
  ASSERT_TRUE(std::regex_search(page->bytes, script,
                                std::regex(R"(<script type="module" crossorigin src="(/assets/index-[^"]+\.js)\">)")));
  ASSERT_TRUE(std::regex_search(page->bytes, style,
                                std::regex(R"(<link rel="stylesheet" crossorigin href="(/assets/index-[^"]+\.css)\">)")));
  EXPECT_TRUE(read_asset(table, script[1].str()).has_value()) << script[1];
  EXPECT_TRUE(read_asset(table, style[1].str()).has_value()) << style[1];
}

// The chunks that carry pdf.js's character maps and fonts hold data only and have no source map.
TEST(EmbeddedPage, EveryScriptHasItsHashAndEveryScriptBesideTheWorkerAndTheDataChunksItsSourceMap) {
  const AssetTable& table = embedded_page_assets();
  const std::regex data_chunk(R"(/assets/pdf(CMaps|Fonts)\w+-[\w-]+\.js)");
  std::vector<std::string> expected_hashes;
  int data_chunks = 0;
  // Walks every entry in table order. Each must read back at its recorded size, and every .js and
  // .mjs adds a hash. Each .js must have a .map exactly when it is not a pdf.js data chunk; .mjs
  // files are not checked for maps.
  for (const AssetEntry& entry : table.entries) {
    const auto asset = read_asset(table, entry.key);
    ASSERT_TRUE(asset.has_value()) << entry.key;
    EXPECT_EQ(asset->bytes.size(), entry.size);
    if (entry.key.ends_with(".js") || entry.key.ends_with(".mjs")) expected_hashes.push_back(hash_source(asset->bytes));
    if (entry.key.ends_with(".js")) {
      const bool data = std::regex_match(std::string(entry.key), data_chunk);
      data_chunks += data ? 1 : 0;
      EXPECT_EQ(read_asset(table, std::string(entry.key) + ".map").has_value(), !data) << entry.key;
    }
  }
  // Exactly six data chunks are expected. script_hashes must equal the computed hashes in the same
  // order, so a reordered or stale list fails.
  EXPECT_EQ(data_chunks, 6);
  ASSERT_FALSE(expected_hashes.empty());
  EXPECT_EQ(std::vector<std::string>(table.script_hashes.begin(), table.script_hashes.end()), expected_hashes);
}

}  // namespace
}  // namespace tovalen::webview

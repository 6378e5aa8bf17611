// Test support: an asset table made from plain files, compressed as the build does.
#pragma once

#include <brotli/encode.h>

#include <deque>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "asset_table.h"

namespace tovalen::webview::testing {

class AssetFixture {
 public:
  // (key, bytes) pairs; every key ending in ".js" or ".mjs" gets a made-up hash source.
  AssetFixture(std::initializer_list<std::pair<std::string, std::string>> files)
      : AssetFixture(std::vector<std::pair<std::string, std::string>>(files)) {}
  explicit AssetFixture(const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [key, bytes] : files) {
      keys_.push_back(key);
      // Sized to Brotli's worst-case bound plus 16 bytes so that the output always fits; appending
      // to a deque keeps earlier strings where they are, so the pointers already taken into them
      // stay valid.
      std::string& packed = data_.emplace_back(BrotliEncoderMaxCompressedSize(bytes.size()) + 16, '\0');
      std::size_t size = packed.size();
      BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                            reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                            reinterpret_cast<std::uint8_t*>(packed.data()));
      packed.resize(size);
      entries_.push_back(AssetEntry{keys_.back(), reinterpret_cast<const unsigned char*>(packed.data()), size,
                                    bytes.size()});
      if (key.ends_with(".js") || key.ends_with(".mjs")) {
        // Made-up sources are numbered by order of appearance: the first script gets 'sha256-0',
        // the second 'sha256-1', and so on.
        hashes_text_.push_back("'sha256-" + std::to_string(hashes_text_.size()) + "'");
      }
    }
    // Views into hashes_text_, whose deque elements keep their addresses for as long as the
    // fixture lives.
    for (const std::string& h : hashes_text_) hashes_.emplace_back(h);
  }

  // The entries point into data_ and the hashes view hashes_text_, so the table can only be used
  // while this fixture is alive.
  AssetTable table() const { return AssetTable{entries_, hashes_}; }

 private:
  // Deques, because appending never moves their elements: entries_ and hashes_ refer into them.
  std::deque<std::string> keys_;
  std::deque<std::string> data_;
  std::deque<std::string> hashes_text_;
  std::vector<AssetEntry> entries_;
  std::vector<std::string_view> hashes_;
};

}  // namespace tovalen::webview::testing

// Pictures a page or a style sheet embeds as data: URLs ("data:image/png;base64,…"): a page
// saved as one file carries its pictures so. The local-file origin serves such a text with each
// of them rewritten to an address of its own, under which the picture is measured and charged
// to the preview as any picture of its folder; the preview's policy admits no data: picture, so
// none is decoded uncounted, however the text writes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovalen::webview {

struct EmbeddedPicture {
  std::size_t begin = 0;    // where "data:" begins
  std::size_t end = 0;      // past the URL's last byte
  std::size_t payload = 0;  // where the bytes after the comma begin
  std::string type;         // the declared type, lower case ("image/png")
  bool base64 = false;
};

// Every "data:image/…," URL of `text` (not one of a longer scheme such as "metadata:"). Its end
// is where the quote or parenthesis before it closes ('"', '\'', "(" to ")"), else the first
// white space or '>': as the page's own markup or style sheet delimits it.
std::vector<EmbeddedPicture> find_embedded_pictures(std::string_view text);

// The picture's bytes: its payload decoded from base64 (white space skipped) or from percent
// escapes.
std::string embedded_picture_bytes(std::string_view text, const EmbeddedPicture& picture);

// The bytes of `text` the pictures take.
std::uint64_t embedded_bytes(const std::vector<EmbeddedPicture>& pictures);

// `text` with each picture's URL replaced by `address` followed by the picture's index.
std::string rewrite_embedded_pictures(std::string_view text, const std::vector<EmbeddedPicture>& pictures,
                                      std::string_view address);

// The query under which the local-file origin serves a text's embedded picture: the text's own
// address, then "?" and this, then the picture's index.
inline constexpr std::string_view kEmbeddedQuery = "tovalen-embedded=";

// One text scanned, kept so that the requests for its pictures do not read and scan it again.
struct ScannedText {
  std::string path;
  std::uint64_t size = 0;
  std::string text;
  std::vector<EmbeddedPicture> pictures;
};

}  // namespace tovalen::webview

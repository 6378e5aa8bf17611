/*
 * Checks which data:image URLs the scanner finds and where each ends. Then checks the decoded
 * payloads, the byte total and the rewritten text for a three-picture sample.
 */
#include "embedded_pictures.h"

#include <gtest/gtest.h>

#include <string>

namespace tovalen::webview {
namespace {

using namespace std::string_literals;

// Returns each found URL as its slice of the text, so the cases compare exact boundaries.
std::vector<std::string> urls_of(std::string_view text) {
  std::vector<std::string> urls;
  for (const EmbeddedPicture& picture : find_embedded_pictures(text)) {
    urls.emplace_back(text.substr(picture.begin, picture.end - picture.begin));
  }
  return urls;
}

// The negative cases are "data:" with no image type, a text/plain URL, a metadata: scheme, a comma
// beyond the 128-byte window, and an unclosed quote that runs to the end.
TEST(EmbeddedPictures, EachPictureURLIsFoundAsTheMarkupDelimitsIt) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> urls;
  } cases[] = {
      {"an attribute in double quotes", "<img src=\"data:image/png;base64,iVBO Rw0K\">", {"data:image/png;base64,iVBO Rw0K"}},
      {"an attribute in single quotes, upper case", "<img src='DATA:Image/GIF;base64,R0lG\nODlh'>",
       {"DATA:Image/GIF;base64,R0lG\nODlh"}},
      {"an unquoted attribute", "<img src=data:image/jpeg;base64,/9j/4A alt=x>", {"data:image/jpeg;base64,/9j/4A"}},
      {"a style sheet's url()", "b{background:url(data:image/webp;base64,UklG)}", {"data:image/webp;base64,UklG"}},
      {"a drawing in percent escapes with quotes of the other kind",
       "a{background:url(\"data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg'/%3E\")}",
       {"data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg'/%3E"}},
      {"two pictures", "<img src='data:image/png;base64,AA'><img src='data:image/png;base64,BB'>",
       {"data:image/png;base64,AA", "data:image/png;base64,BB"}},
      {"no picture", "<p style='color:red'>data: text</p><a href='data:text/plain,hi'>", {}},
      {"a longer scheme", "<img src='metadata:image/png;base64,AA'>", {}},
      {"no comma within reach", "<img src='data:image/png;" + std::string(300, 'x') + ",AA'>", {}},
      {"a quote that never closes", "<img src='data:image/png;base64,AAAA", {"data:image/png;base64,AAAA"}},
  };
  for (const Case& c : cases) EXPECT_EQ(urls_of(c.text), c.urls) << c.name;
}

TEST(EmbeddedPictures, PayloadsAreDecodedAndURLsRewritten) {
  const std::string text = "<img src=\"data:image/png;base64,iVBO\nRw0K\"><i style='background:url(data:image/svg+xml,%3Csvg%3E)'>"
                           "<img src='data:image/gif;base64,R0lGODlh=='>";
  const std::vector<EmbeddedPicture> pictures = find_embedded_pictures(text);
  ASSERT_EQ(pictures.size(), 3u);
  // The first payload holds a newline, which the base64 decoder skips.
  EXPECT_EQ(embedded_picture_bytes(text, pictures[0]), "\x89PNG\r\n"s);
  EXPECT_EQ(pictures[0].type, "image/png");
  EXPECT_TRUE(pictures[0].base64);
  EXPECT_EQ(embedded_picture_bytes(text, pictures[1]), "<svg>");
  EXPECT_EQ(pictures[1].type, "image/svg+xml");
  EXPECT_FALSE(pictures[1].base64);
  // The "==" padding stops decoding without adding bytes.
  EXPECT_EQ(embedded_picture_bytes(text, pictures[2]), "GIF89a");
  // 31, 28 and 32 are the lengths of the three URLs, each counted from "data:" up to its closing
  // quote or parenthesis.
  EXPECT_EQ(embedded_bytes(pictures), 31u + 28u + 32u);
  // Each URL becomes the address plus its index 0, 1 or 2, and the surrounding quotes and url()
  // parentheses are kept.
  EXPECT_EQ(rewrite_embedded_pictures(text, pictures, "page.html?tovalen-embedded="),
            "<img src=\"page.html?tovalen-embedded=0\"><i style='background:url(page.html?tovalen-embedded=1)'>"
            "<img src='page.html?tovalen-embedded=2'>");
}

}  // namespace
}  // namespace tovalen::webview

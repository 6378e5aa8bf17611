#include "text_charset.h"

#include <gtest/gtest.h>

namespace tovalen::webview {
namespace {

using namespace std::string_literals;

TEST(TextCharset, UndeclaredUtf8TextIsNamedUtf8AndADeclarationIsLeftToThePage) {
  const std::string utf8 = "<!DOCTYPE html><title>静态标题</title><p>静态标题</p>";
  struct Case {
    const char* mime;
    std::string bytes;
    bool whole;
    bool named;
  } cases[] = {
      {"text/html", utf8, true, true},
      {"text/html", "", true, true},
      {"text/html", "\xEF\xBB\xBF" + utf8, true, true},
      {"text/plain", "纯文本", true, true},
      {"text/css", "p::before{content:\"中\"}", true, true},
      {"image/svg+xml", "<svg><text>中</text></svg>", true, true},
      {"application/xml", "<a>中</a>", true, true},
      {"application/javascript", "'中'", true, true},
      {"application/json", "{\"a\":\"中\"}", true, true},
      // A declaration of its own, in any spelling, keeps the page's charset.
      {"text/html", "<meta charset=\"gbk\"><p>ascii so far", true, false},
      {"text/html", "<!DOCTYPE html><HTML><HEAD><META CHARSET=windows-1252>", true, false},
      {"text/html", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">", true, false},
      {"text/html", "<head><meta name=viewport content=x>\n<!-- long -->\n<meta charset=utf-8>", true, false},
      {"application/xhtml+xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><html/>", true, false},
      {"image/svg+xml", "\xEF\xBB\xBF<?xml version='1.0' encoding='gbk'?><svg/>", true, false},
      {"text/css", "@charset \"gbk\"; p{}", true, false},
      // What only mentions a charset, or declares one where the web view does not look, is no
      // declaration: the undeclared UTF-8 page is named UTF-8.
      {"text/html", "<meta name=\"description\" content=\"a charset demo\"><p>静态", true, true},
      {"text/html", "<!-- <meta charset=\"utf-8\"> --><p>静态", true, true},
      {"text/html", "<meta name=x content=\"charset\"><p>静态", true, true},
      {"text/html", std::string(1100, ' ') + "<meta charset=gbk><p>静态", true, true},
      {"text/html", "<?xml version=\"1.0\" encoding=\"gbk\"?><p>静态", true, true},
      {"text/html", "<meta charset=\"utf8x\"><p>静态", true, true},
      {"text/plain", "<meta charset=gbk> 静态", true, true},
      {"text/css", "p{} @charset \"gbk\";", true, true},
      // Bytes that are not UTF-8 stay undeclared: the web view's own default applies.
      {"text/html", "<p>" + "静态标题"s.substr(0, 4) + "</p>", true, false},  // a cut character inside
      {"text/html", "<p>\xBE\xB2\xCC\xAC</p>", true, false},                   // GBK
      {"text/plain", "caf\xE9", true, false},                                  // windows-1252
      {"text/plain", "\xFF\xFEh\0i\0"s, true, false},                          // UTF-16 with its mark
      {"text/plain", "abc\xE9", true, false},       // a lead byte at the very end of the file
      {"text/plain", "abc\xE9", false, true},       // ... at the end of the bytes read only
      {"text/plain", "abc\xE9\xBD", false, true},
      {"text/plain", "abc\xE9\x41", false, false},  // broken before the cut
      {"text/plain", "abc\xFF", false, false},      // no character starts with it
      {"text/plain", "abc\x80", false, false},
      // Not text: the type is left alone.
      {"image/png", "\x89PNG", true, false},
      {"application/octet-stream", "abc", true, false},
      {"video/mp4", "abc", true, false},
  };
  for (const Case& c : cases) {
    const std::string expected = std::string(c.mime) + (c.named ? "; charset=utf-8" : "");
    EXPECT_EQ(local_file_content_type(c.mime, c.bytes, c.whole), expected) << c.mime << " " << c.bytes;
  }
}

}  // namespace
}  // namespace tovalen::webview

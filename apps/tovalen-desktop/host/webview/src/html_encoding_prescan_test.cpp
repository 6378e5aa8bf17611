/*
 * Checks prescan_html_encoding against a table of pages and the encoding each should declare, and
 * checks encoding_for_label against a table of labels. The page cases cover both ways a meta can
 * declare, texts that only mention a charset, and comments. They also cover unknown and repeated
 * labels, the UTF-16 and x-user-defined mappings, the 1,024-byte window and unfinished markup.
 */
#include "html_encoding_prescan.h"

#include <gtest/gtest.h>

#include <string>

#include "encoding_labels.h"

namespace tovalen::webview {
namespace {

TEST(HtmlEncodingPrescan, OnlyACharsetAttributeOrAContentTypePragmaDeclares) {
  // 1000 spaces plus the 18-byte "<meta charset=gbk>" end at byte 1018, inside the window. Thirty
  // more spaces push "<meta" to byte 1030, past it.
  const std::string padding(1000, ' ');
  struct Case {
    std::string page;
    const char* encoding;  // nullptr: nothing declared
  } cases[] = {
      {"<meta charset=\"gbk\"><p>中文", "GBK"},
      {"<!DOCTYPE html><HTML><HEAD><META CHARSET=Windows-1252>", "windows-1252"},
      {"<meta/charset=big5>", "Big5"},
      {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">", "GBK"},
      {"<meta content='text/html;charset=\"Shift_JIS\"' http-equiv=content-type>", "Shift_JIS"},
      {"<meta http-equiv=content-type content=\"text/html; charset = euc-kr ; x\">", "EUC-KR"},
      // Text that merely mentions a charset declares nothing.
      {"<meta name=\"description\" content=\"a charset demo\"><p>中文", nullptr},
      {"<meta name=x content=\"charset\">", nullptr},
      {"<meta name=x content=\"charset=gbk\">", nullptr},  // a content without the pragma
      {"<meta http-equiv=\"refresh\" content=\"0; charset=gbk\">", nullptr},
      {"<meta http-equiv=content-type content=\"text/html; charset\">", nullptr},
      {"<p title=\"<meta charset=gbk>\">中文</p>", nullptr},
      {"<metadata charset=gbk>", nullptr},
      {"<?xml version=\"1.0\" encoding=\"gbk\"?><p>", nullptr},
      {"<p>charset=gbk</p>", nullptr},
      // Comments hide what they hold; "<!-->" is a whole comment.
      {"<!-- <meta charset=\"utf-8\"> --><p>é", nullptr},
      {"<!-- a -- b <meta charset=gbk> -->", nullptr},
      {"<!--><meta charset=gbk>", "GBK"},
      {"<!-- unclosed <meta charset=gbk>", nullptr},
      // Labels browsers do not know are no declaration; the first known one counts.
      {"<meta charset=\"utf8x\">", nullptr},
      {"<meta charset=\"utf8x\"><meta charset=\" UTF8 \">", "UTF-8"},
      {"<meta charset=\"bogus\" charset=\"gbk\">", nullptr},  // a repeated attribute is ignored
      {"<meta charset=\"utf-16le\">", "UTF-8"},
      {"<meta charset=\"x-user-defined\">", "windows-1252"},
      {"<meta charset=\"iso-2022-kr\">", "replacement"},
      // Only the first 1,024 bytes are looked at.
      {padding + "<meta charset=gbk>", "GBK"},
      {padding + std::string(30, ' ') + "<meta charset=gbk>", nullptr},
      {"<meta charset=gbk", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<std::string_view> found = prescan_html_encoding(c.page);
    if (c.encoding == nullptr) {
      // value_or puts any wrongly found encoding into the failure message.
      EXPECT_FALSE(found.has_value()) << c.page << " → " << found.value_or("");
    } else {
      EXPECT_EQ(found.value_or("<none>"), c.encoding) << c.page;
    }
  }
}

TEST(EncodingLabels, LabelsAreMatchedTrimmedAndWithoutCase) {
  struct Case {
    const char* label;
    const char* encoding;
  } cases[] = {
      {"utf-8", "UTF-8"},     {"\tUTF8 ", "UTF-8"},      {"latin1", "windows-1252"}, {"GB2312", "GBK"},
      {"866", "IBM866"},      {"x-x-big5", "Big5"},      {"utf-16", "UTF-16LE"},      {"utf 8", nullptr},
      {"utf-8\x0b", nullptr}, {"", nullptr},             {"gb-2312", nullptr},
  };
  // Labels are trimmed and matched without case, yet inner spaces, a trailing vertical tab and
  // near-miss spellings match nothing; "utf-16" names UTF-16LE before the prescan remaps it.
  for (const Case& c : cases) {
    EXPECT_EQ(encoding_for_label(c.label).value_or("<none>"), c.encoding ? c.encoding : "<none>") << c.label;
  }
}

}  // namespace
}  // namespace tovalen::webview

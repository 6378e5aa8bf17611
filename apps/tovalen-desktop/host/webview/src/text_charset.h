// The charset named with a served local text file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovalen::webview {

// How many leading bytes of a file decide its charset; the rest is never read for it.
inline constexpr std::size_t kCharsetSniffBytes = 64 * 1024;

// text/*, XML (application/xml, +xml), JavaScript and JSON: the types a charset is named for.
bool is_text_type(std::string_view mime);

// `mime`, with "; charset=utf-8" added for a text type (text/*, XML, JavaScript, JSON) whose
// `leading_bytes` are UTF-8 and declare no charset of their own where the web view looks for one
// (an HTML page's meta elements as browsers prescan them, an XML declaration's encoding, a style
// sheet's leading @charset). The web view reads an undeclared page
// as windows-1252, while a charset in the header would override the page's own declaration.
// `whole_file`: the bytes are the whole file, so a sequence cut at their end is no longer UTF-8.
std::string local_file_content_type(std::string_view mime, std::string_view leading_bytes, bool whole_file);

}  // namespace tovalen::webview

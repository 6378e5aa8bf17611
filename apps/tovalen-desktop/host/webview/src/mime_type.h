// The MIME type of a served page file.
#pragma once

#include <optional>
#include <string_view>

namespace tovalen::webview {

// The type recognised from the leading bytes (an HTML document, common image, audio, video
// and archive formats); none when the bytes are not one of them.
std::optional<std::string_view> sniff_mime_type(std::string_view bytes);

// Unless the path ends in ".svg", the sniffed type; otherwise, or when nothing is recognised,
// the type of the path's extension, and "text/html" for any extension not in the table.
std::string_view page_mime_type(std::string_view path, std::string_view bytes);

}  // namespace tovalen::webview

// The names under which a web page may declare its character encoding, as browsers know them.
#pragma once

#include <optional>
#include <string_view>

namespace tovalen::webview {

// The encoding a label stands for ("utf8" → "UTF-8", " Latin1 " → "windows-1252"), after
// trimming ASCII white space and ignoring ASCII case; none for a label browsers do not know,
// which a page therefore does not declare its encoding with.
std::optional<std::string_view> encoding_for_label(std::string_view label);

}  // namespace tovalen::webview

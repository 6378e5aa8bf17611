// The page document must load under the page's policy as built: no inline script (the policy
// admits script files of the page's origin only) and no style element.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovalen::webview {

// A description of the first script element without a src attribute, or the first style
// element; none when the document has neither.
std::optional<std::string> inline_content_problem(std::string_view html);

}  // namespace tovalen::webview

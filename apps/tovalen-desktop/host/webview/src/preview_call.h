// The page's call about a preview the window serves: how many pictures and fonts its page was
// refused, so that the web-page viewer can say what the page does not show.
#pragma once

#include <string_view>

#include "ipc_request.h"
#include "preview_budget.h"

namespace tovalen::webview {

inline constexpr std::string_view kLeftOutCommand = "preview_left_out";

// The answer to {"preview": "p…"}: {"pictures": n, "fonts": m}, the pictures and the fonts
// (addresses) refused to that preview, 0 for a preview that has been forgotten or never loaded
// anything; a rejection for a body without a preview's id.
CallAnswer left_out_answer(const PreviewBudgets& previews, std::string_view body);

}  // namespace tovalen::webview

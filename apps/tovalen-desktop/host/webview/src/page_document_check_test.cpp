/*
 * Checks which page documents inline_content_problem lets through, printing the document on a
 * mismatch.
 */
#include "page_document_check.h"

#include <gtest/gtest.h>

namespace tovalen::webview {
namespace {

TEST(PageDocumentCheck, ScriptFilesAndStylesheetLinksPassInlineCodeDoesNot) {
  // "<noscript>" and "<scripts>" pass because their names do not end after "script". A script with
  // only "data-src" counts as inline.
  const std::pair<const char*, bool> cases[] = {
      {R"(<script type="module" crossorigin src="/assets/index-a.js"></script><link rel="stylesheet" href="/a.css">)",
       true},
      {R"(<SCRIPT SRC="/a.js"></SCRIPT>)", true},
      {R"(<script defer src=/a.js></script>)", true},
      {R"(<noscript>x</noscript><scripts></scripts>)", true},
      {R"(<script>alert(1)</script>)", false},
      {R"(<script type="module">import "/a.js"</script>)", false},
      {R"(<script data-src="/a.js"></script>)", false},
      {R"(<style>body{}</style>)", false},
      {R"(<STYLE media="x">)", false},
      {R"(<div style="color:red"></div>)", true},  // inline style attributes are allowed by the policy
  };
  for (const auto& [html, clean] : cases) EXPECT_EQ(!inline_content_problem(html).has_value(), clean) << html;
}

}  // namespace
}  // namespace tovalen::webview

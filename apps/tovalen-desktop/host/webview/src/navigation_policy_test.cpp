/*
 * Table checks of the navigation rules. Each URI is paired with its expected verdict and printed
 * when the verdict differs, so a failure names the address that broke.
 */
#include "navigation_policy.h"

#include <gtest/gtest.h>

namespace tovalen::webview {
namespace {

TEST(NavigationPolicy, ThePageAndItsFramesOnly) {
  // The refused rows are near misses: a host that only begins with "localhost", another scheme on
  // localhost, the IPC origin, a blob whose inner origin is not the page's, and an asset address
  // on another host.
  const std::pair<const char*, bool> cases[] = {
      {"tovalen://localhost/", true},
      {"tovalen://localhost", true},
      {"tovalen://localhost/index.html#x", true},
      {"asset://localhost/%2Ftmp%2Fa.html", true},
      {"blob:tovalen://localhost/1b2c", true},
      {"about:srcdoc", true},
      {"about:blank", true},
      {"tovalen://localhost.example/", false},
      {"tovalen://other/", false},
      {"https://example.com/", false},
      {"http://localhost/", false},
      {"file:///etc/passwd", false},
      {"ipc://localhost/initial_file", false},
      {"data:text/html,<p>x</p>", false},
      {"javascript:alert(1)", false},
      {"blob:https://example.com/1", false},
      {"asset://elsewhere/x", false},
  };
  for (const auto& [uri, allowed] : cases) EXPECT_EQ(navigation_allowed(uri), allowed) << uri;
  EXPECT_TRUE(is_page_address("tovalen://localhost/a"));
  EXPECT_FALSE(is_page_address("asset://localhost/%2Fa"));
}

TEST(NavigationPolicy, ALinkLeadsToALocalFileOnlyWithinAPreviewTheWindowServes) {
  // Stands in for the window's set of served previews with an exact comparison, so any other id
  // fails, including the same digits in upper case.
  const auto known = [](std::string_view id) { return id == "p0123456789abcdef"; };
  // The "?x#y" row passes because link_allowed cuts the query and fragment before parsing.
  // Addresses outside the local-file origin are judged by navigation_allowed alone.
  const std::pair<const char*, bool> cases[] = {
      {"asset://localhost/p0123456789abcdef/home/u/site/more/2.html", true},
      {"asset://localhost/p0123456789abcdef/home/u/site/a.txt?x#y", true},
      {"tovalen://localhost/", true},
      {"about:blank", true},
      // A preview of the link's own making, or none, would lead anywhere on the disk.
      {"asset://localhost/pfedcba9876543210/etc/passwd", false},
      {"asset://localhost/P0123456789ABCDEF/etc/passwd", false},
      {"asset://localhost/%2Fetc%2Fpasswd", false},
      {"asset://localhost/etc/passwd", false},
      {"asset://localhost/p0123456789abcdef/home/%00/x", false},
      {"https://example.com/", false},
      {"file:///etc/passwd", false},
  };
  for (const auto& [uri, allowed] : cases) EXPECT_EQ(link_allowed(uri, known), allowed) << uri;
}

}  // namespace
}  // namespace tovalen::webview

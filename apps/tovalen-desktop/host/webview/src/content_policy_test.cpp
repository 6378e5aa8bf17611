#include "content_policy.h"

#include <gtest/gtest.h>

#include <array>

namespace tovalen::webview {
namespace {

TEST(ContentPolicy, TheStoredPolicyNamesTheElevenDirectivesInOrder) {
  EXPECT_EQ(kContentSecurityPolicy,
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' asset: asset://localhost blob: data:; media-src 'self' asset: asset://localhost blob:; "
            "worker-src 'self' blob:; connect-src ipc: ipc://localhost; "
            "frame-src 'self' asset: asset://localhost blob:; object-src 'none'; base-uri 'none'; form-action 'none'");
}

TEST(ContentPolicy, ScriptHashesJoinScriptSrcAfterSelf) {
  const std::array<std::string_view, 2> hashes{"'sha256-A='", "'sha256-B='"};
  struct Case {
    const char* policy;
    bool with_hashes;
    const char* header;
  } cases[] = {
      {"default-src 'self'; script-src 'self'", true, "default-src 'self'; script-src 'self' 'sha256-A=' 'sha256-B='"},
      {"default-src 'self'; script-src 'self'", false, "default-src 'self'; script-src 'self'"},
      {"script-src blob:", true, "script-src blob: 'self' 'sha256-A=' 'sha256-B='"},
      {"default-src 'none'", true, "default-src 'none'; script-src 'self' 'sha256-A=' 'sha256-B='"},
      {" img-src  data: ;; script-src 'self' ", false, "img-src data:; script-src 'self'"},
      {"script-src a; script-src b", false, "script-src b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(page_csp_header(c.policy, c.with_hashes ? std::span<const std::string_view>(hashes)
                                                      : std::span<const std::string_view>()),
              c.header)
        << c.policy;
  }
}

TEST(ContentPolicy, ALocalFileLoadsOnlyFromItsFolderAndBelowAndFromDataUrls) {
  EXPECT_EQ(local_file_policy("/home/u/报告 #1/"),
            "default-src 'none'; "
            "img-src asset://localhost/%2Fhome%2Fu%2F%E6%8A%A5%E5%91%8A%20%231%2F data:; "
            "style-src asset://localhost/%2Fhome%2Fu%2F%E6%8A%A5%E5%91%8A%20%231%2F data: 'unsafe-inline'; "
            "font-src asset://localhost/%2Fhome%2Fu%2F%E6%8A%A5%E5%91%8A%20%231%2F data:; "
            "media-src asset://localhost/%2Fhome%2Fu%2F%E6%8A%A5%E5%91%8A%20%231%2F data:; "
            "base-uri 'none'; form-action 'none'");
  // Characters that end a source or a directive never reach the policy as themselves.
  const std::string odd = local_file_policy("/a;b,c d'e*f(g)\\h\n/");
  EXPECT_NE(odd.find("asset://localhost/%2Fa%3Bb%2Cc%20d%27e%2Af%28g%29%5Ch%0A%2F data:"), std::string::npos) << odd;
}

}  // namespace
}  // namespace tovalen::webview

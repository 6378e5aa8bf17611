/*
 * Pins the stored page policy text, the merging of script hashes into script-src, and the
 * local-file policy with and without a folder address.
 */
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
  // The two hash strings are test values; their order must carry through to the header.
  const std::array<std::string_view, 2> hashes{"'sha256-A='", "'sha256-B='"};
  // Each case gives a policy, whether the hashes are passed, and the exact header expected. The
  // cases cover an existing 'self', a script-src without 'self' (appended after blob:), a missing
  // script-src (added at the end), extra spaces and empty directives, and a repeated name.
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
  // An empty span takes the path that writes the parsed policy back without touching script-src.
  for (const Case& c : cases) {
    EXPECT_EQ(page_csp_header(c.policy, c.with_hashes ? std::span<const std::string_view>(hashes)
                                                      : std::span<const std::string_view>()),
              c.header)
        << c.policy;
  }
}

// The folder address ends in '/' as local_file_policy expects. The same text must appear in
// img-src, style-src, font-src and media-src, with data: after it everywhere except img-src.
TEST(ContentPolicy, ALocalFileLoadsOnlyFromItsFolderAndBelowAndFromDataUrlsButPictures) {
  // A data: picture would be decoded uncounted: the origin serves a text's data: pictures under
  // addresses of the folder, where they are counted.
  EXPECT_EQ(local_file_policy("asset://localhost/p0123456789abcdef/home/u/%E6%8A%A5%E5%91%8A%20%231/"),
            "default-src 'none'; "
            "img-src asset://localhost/p0123456789abcdef/home/u/%E6%8A%A5%E5%91%8A%20%231/; "
            "style-src asset://localhost/p0123456789abcdef/home/u/%E6%8A%A5%E5%91%8A%20%231/ data: 'unsafe-inline'; "
            "font-src asset://localhost/p0123456789abcdef/home/u/%E6%8A%A5%E5%91%8A%20%231/ data:; "
            "media-src asset://localhost/p0123456789abcdef/home/u/%E6%8A%A5%E5%91%8A%20%231/ data:; "
            "base-uri 'none'; form-action 'none'");
  // A document whose folder has no address of its own loads no local file.
  EXPECT_EQ(local_file_policy(""),
            "default-src 'none'; img-src 'none'; style-src data: 'unsafe-inline'; font-src data:; media-src data:; "
            "base-uri 'none'; form-action 'none'");
}

}  // namespace
}  // namespace tovalen::webview

#include "local_file_path.h"

#include <gtest/gtest.h>

namespace tovalen::webview {
namespace {

using namespace std::string_literals;

constexpr const char* kPreview = "p0123456789abcdef";
constexpr const char* kHere = "w0123456789abcdef";

struct Case {
  std::string encoded;
  int status;
  std::string path;
  std::string folder;
};

void expect_address(const Case& c, const char* preview) {
  const LocalFileAddress named = parse_local_file_address(c.encoded);
  EXPECT_EQ(named.status, c.status) << c.encoded;
  if (c.status != 200) {
    EXPECT_FALSE(named.error.empty()) << c.encoded;
    return;
  }
  EXPECT_EQ(named.path, c.path) << c.encoded;
  EXPECT_EQ(named.folder, c.folder) << c.encoded;
  EXPECT_EQ(named.preview, c.folder.empty() ? "" : preview) << c.encoded;
}

TEST(LocalFilePath, TheOneComponentFormNamesOnePathAndNoFolder) {
  const Case cases[] = {
      {"/%2Fhome%2Fu%2F%E5%90%88%20%E5%90%8C.docx", 200, "/home/u/合 同.docx", ""},
      {"/..%2F%E6%8A%A5%E5%91%8A%2Fa.png", 200, "../报告/a.png", ""},  // a start-up file as typed
      {"/%2Ftmp%2Fa%2F.%2Fb.png", 200, "/tmp/a/./b.png", ""},
      {"/%2Ftmp%2F..b%2Fc..%2F...", 200, "/tmp/..b/c../...", ""},
      {"%2Fetc%2Fhosts", 200, "/etc/hosts", ""},
      {"/relative.png", 200, "relative.png", ""},
      {"/", 404, "", ""},
      {"", 404, "", ""},
      {"/%2Fetc%2Fpasswd%00.png", 400, "", ""},
      {"/%00", 400, "", ""},
      {"/%2Ftmp%2Fsite%2F..%2F..%2Fetc%2Fpasswd", 403, "", ""},
      {"/%2Ftmp%2Fsite%2F%2E%2E%2Fx.png", 403, "", ""},
      {"/%2F..", 403, "", ""},
  };
  for (const Case& c : cases) expect_address(c, "");
}

TEST(LocalFilePath, TheSegmentFormNamesThePathItsFolderAndItsPreview) {
  const std::string p = "/"s + kPreview;
  const std::string origin = "asset://localhost/"s + kPreview;
  const Case cases[] = {
      {p + "/home/u/%E7%AB%99%E7%82%B9%20%231/page.html", 200, "/home/u/站点 #1/page.html",
       origin + "/home/u/%E7%AB%99%E7%82%B9%20%231/"},
      {p + "/page.html", 200, "/page.html", origin + "/"},
      {p + "/tmp//x.png", 200, "/tmp//x.png", origin + "/tmp//"},
      // The folder is written again by us: what ends a source or a directive never reaches the policy.
      {p + "/a;b,c'd*f(g) h/x.png", 200, "/a;b,c'd*f(g) h/x.png", origin + "/a%3Bb%2Cc%27d%2Af%28g%29%20h/"},
      {p + "/%41%62/x.png", 200, "/Ab/x.png", origin + "/Ab/"},
      {"/"s + kHere + "/saved/page.html", 200, "saved/page.html", "asset://localhost/"s + kHere + "/saved/"},
      {"/"s + kHere + "/page.html", 200, "page.html", "asset://localhost/"s + kHere + "/"},
  };
  for (const Case& c : cases) expect_address(c, c.encoded.starts_with(p) ? kPreview : kHere);
}

TEST(LocalFilePath, EveryWayOutOfTheFolderIsRefusedBeforeAnyFileIsTouched) {
  const std::string p = "/"s + kPreview + "/tmp/site/";
  const struct {
    std::string encoded;
    int status;
  } cases[] = {
      // Dot segments, however they are written (the address parser resolves most before us).
      {p + "../secret.png", 403},
      {p + "./page.png", 403},
      {p + "%2e%2E/secret.png", 403},
      {p + ".%2e/secret.png", 403},
      {p + "%2E/x.png", 403},
      // One segment to the address, several to the file system.
      {p + "a%2F..%2F..%2Fsecret.png", 403},
      {p + "%2Fetc%2Fpasswd", 403},
      {p + "..%5C..%5Csecret.png", 403},
      {p + "a\\b.png", 403},
      // Bytes that are not UTF-8 decode to the same replacement in the web view's comparison.
      {p + "%FF/x.png", 403},
      {p + "x%C3.png", 403},
      {p + "x%00.png", 400},
      {p + "%00/x.png", 400},
      // Not an address of ours: a preview is "p" or "w" and 16 lower-case hexadecimal digits.
      {"/P0123456789ABCDEF/tmp/x.png", 404},
      {"/p0123456789abcde/tmp/x.png", 404},
      {"/p0123456789abcdef0/tmp/x.png", 404},
      {"/q0123456789abcdef/tmp/x.png", 404},
      {"/tmp/site/x.png", 404},
      {"/%2Ftmp/x.png", 404},
      {"/"s + kHere + "/", 404},
  };
  for (const auto& c : cases) {
    const LocalFileAddress named = parse_local_file_address(c.encoded);
    EXPECT_EQ(named.status, c.status) << c.encoded;
    EXPECT_TRUE(named.path.empty()) << c.encoded;
  }
}

}  // namespace
}  // namespace tovalen::webview

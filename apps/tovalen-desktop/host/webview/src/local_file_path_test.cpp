#include "local_file_path.h"

#include <gtest/gtest.h>

namespace tovalen::webview {
namespace {

using namespace std::string_literals;

TEST(LocalFilePath, TheAddressNamesOnePathOrIsRefusedBeforeAnyFileIsTouched) {
  struct Case {
    const char* encoded;
    int status;
    std::string path;
  } cases[] = {
      {"/%2Fhome%2Fu%2F%E5%90%88%20%E5%90%8C.docx", 200, "/home/u/合 同.docx"},
      {"/..%2F%E6%8A%A5%E5%91%8A%2Fa.png", 200, "../报告/a.png"},  // a start-up file as typed
      {"/%2Ftmp%2Fa%2F.%2Fb.png", 200, "/tmp/a/./b.png"},
      {"/%2Ftmp%2F..b%2Fc..%2F...", 200, "/tmp/..b/c../..."},
      {"%2Fetc%2Fhosts", 200, "/etc/hosts"},
      {"/", 404, ""},
      {"", 404, ""},
      {"/%2Fetc%2Fpasswd%00.png", 400, ""},
      {"/%00", 400, ""},
      {"/a%00", 400, ""},
      {"/%2Ftmp%2Fsite%2F..%2F..%2Fetc%2Fpasswd", 403, ""},
      {"/%2Ftmp%2Fsite%2F%2E%2E%2Fx.png", 403, ""},
      {"/%2F..", 403, ""},
  };
  for (const Case& c : cases) {
    const LocalFileRequestPath named = local_file_request_path(c.encoded);
    EXPECT_EQ(named.status, c.status) << c.encoded;
    if (c.status == 200) {
      EXPECT_EQ(named.path, c.path) << c.encoded;
    } else {
      EXPECT_FALSE(named.error.empty()) << c.encoded;
    }
  }
}

TEST(LocalFilePath, TheContainingFolderIsAbsoluteAndResolvedByName) {
  struct Case {
    const char* path;
    const char* current;
    const char* folder;
  } cases[] = {
      {"/home/u/页 #1.html", "/ignored", "/home/u/"},
      {"/page.html", "/x", "/"},
      {"page.html", "/home/u", "/home/u/"},
      {"../报告/page.html", "/home/u/docs", "/home/u/报告/"},
      {"./a/./b//page.html", "/w/", "/w/a/b/"},
      {"../../../../page.html", "/a", "/"},
      {"/tmp/a/./b.png", "/x", "/tmp/a/"},
  };
  for (const Case& c : cases) EXPECT_EQ(containing_folder(c.path, c.current), c.folder) << c.path;
}

}  // namespace
}  // namespace tovalen::webview

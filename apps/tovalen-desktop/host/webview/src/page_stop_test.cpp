/*
 * Checks the memory-limit override, the previewed path of a page call, the notice text and the
 * script that carries it.
 */
#include "page_stop.h"

#include <gtest/gtest.h>

namespace tovalen::webview {
namespace {

TEST(PageStop, MemoryLimitsKeepTheirFractionsAndTakeOnlyAWholeOverrideOfAtLeast64MiB) {
  const WebMemoryLimits standard = web_memory_limits(nullptr);
  EXPECT_EQ(standard.limit_mib, 1280u);
  EXPECT_LE(standard.poll_seconds, 0.5);
  EXPECT_LT(standard.conservative, standard.strict);
  EXPECT_LT(standard.strict, standard.kill);
  EXPECT_EQ(web_memory_limits("600").limit_mib, 600u);
  EXPECT_EQ(web_memory_limits("600").kill, standard.kill);
  // Each refused text keeps the default: empty, below 64, trailing letters, a sign, a leading
  // space, and a value too large for a 32-bit unsigned.
  for (const char* refused : {"", "63", "600MB", "-1", " 600", "99999999999"}) {
    EXPECT_EQ(web_memory_limits(refused).limit_mib, 1280u) << refused;
  }
}

TEST(PageStop, ThePreviewedPathIsTheOneAReadOfFileBytesNames) {
  EXPECT_EQ(previewed_path("read_file_bytes", false, R"({"path":"/d/大.html"})"), "/d/大.html");
  // With `bytes` set the call names no previewed path, whatever its body.
  EXPECT_EQ(previewed_path("read_file_bytes", true, R"({"path":"/d/a"})"), std::nullopt);
  EXPECT_EQ(previewed_path("kv_get", false, R"({"path":"/d/a"})"), std::nullopt);
  // Empty or broken JSON, an array, a non-string path and a missing "path" key all give none.
  for (const char* body : {"", "{", "[]", R"({"path":1})", R"({"file":"/d/a"})"}) {
    EXPECT_EQ(previewed_path("read_file_bytes", false, body), std::nullopt) << body;
  }
}

TEST(PageStop, TheNoticeNamesTheFileByItsLastPart) {
  EXPECT_EQ(page_stopped_notice(std::string("/home/u/表格.xlsx")), "预览 表格.xlsx 时页面无响应（或内存超过上限），已停止预览");
  EXPECT_EQ(page_stopped_notice(std::string("C:\\d\\a.pdf")), "预览 a.pdf 时页面无响应（或内存超过上限），已停止预览");
  EXPECT_EQ(page_stopped_notice(std::string("a.txt")), "预览 a.txt 时页面无响应（或内存超过上限），已停止预览");
  EXPECT_EQ(page_stopped_notice(std::nullopt), "页面无响应（或内存超过上限），已停止预览");
  // A name can hold anything a script would read as its own end.
  EXPECT_EQ(page_stopped_script("</script>\"\n"),
            "Object.defineProperty(window, \"__TOVALEN_PAGE_STOPPED__\", {value: \"</script>\\\"\\n\", configurable: "
            "true, enumerable: false, writable: false});");
}

}  // namespace
}  // namespace tovalen::webview

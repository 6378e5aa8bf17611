/*
 * Drives answer_local_file through whole files, single and suffix ranges, ranges past the end,
 * multi-part ranges and sizes around the preview limit. Each case checks the status, the served
 * span and Content-Range. For served answers it also checks the content type, range support,
 * allowed origin and that the policy names the given folder.
 */
#include "local_file_response.h"

#include <gtest/gtest.h>

#include <map>

namespace tovalen::webview {
namespace {

// Fails the test when a header name repeats, so each answer must carry each header once.
std::map<std::string, std::string> headers_of(const LocalFileAnswer& answer) {
  std::map<std::string, std::string> headers;
  for (const auto& [name, value] : answer.headers) EXPECT_TRUE(headers.emplace(name, value).second) << name;
  return headers;
}

TEST(LocalFileResponse, EveryServedAnswerCarriesThePolicyOfTheFilesFolderAndNoMoreThanTheFile) {
  // A two-part range ("bytes=0-1,4-5") is served whole with 200. An end past the file is clipped
  // to it: "bytes=8-99" on 10 bytes serves 2.
  struct Case {
    std::optional<std::string_view> range;
    std::uint64_t size;
    int status;
    std::uint64_t first, length;
    const char* content_range;
  } cases[] = {
      {std::nullopt, 10, 200, 0, 10, nullptr},
      {std::nullopt, 0, 200, 0, 0, nullptr},
      {"bytes=2-5", 10, 206, 2, 4, "bytes 2-5/10"},
      {"bytes=8-99", 10, 206, 8, 2, "bytes 8-9/10"},
      {"bytes=-3", 10, 206, 7, 3, "bytes 7-9/10"},
      {"bytes=10-", 10, 416, 0, 0, "bytes */10"},
      {"bytes=0-1,4-5", 10, 200, 0, 10, nullptr},
      {std::nullopt, kLocalFileAnswerLimit, 200, 0, kLocalFileAnswerLimit, nullptr},
      {std::nullopt, kLocalFileAnswerLimit + 1, 404, 0, 0, nullptr},
      {std::nullopt, 20ull << 30, 404, 0, 0, nullptr},
      {"bytes=0-", 20ull << 30, 206, 0, kLocalFileAnswerLimit, "bytes 0-536870911/21474836480"},
      {"bytes=21474836000-", 20ull << 30, 206, 21474836000, 480, "bytes 21474836000-21474836479/21474836480"},
  };
  for (const Case& c : cases) {
    const LocalFileAnswer answer = answer_local_file(c.range, c.size, "text/html; charset=utf-8", "asset://localhost/p0123456789abcdef/tmp/a%20b/");
    const auto headers = headers_of(answer);
    const std::string label = std::string(c.range.value_or("<none>"));
    EXPECT_EQ(answer.status, c.status) << label;
    EXPECT_EQ(answer.first, c.first) << label;
    EXPECT_EQ(answer.length, c.length) << label;
    EXPECT_EQ(headers.contains("Content-Range") ? headers.at("Content-Range") : "", c.content_range ? c.content_range : "")
        << label;
    // A refused answer is plain text with a message, so the served-answer headers below are not
    // looked for.
    if (c.status == 416 || c.status == 404) {
      EXPECT_EQ(headers.at("Content-Type"), "text/plain; charset=utf-8");
      EXPECT_FALSE(answer.text.empty());
      continue;
    }
    EXPECT_EQ(headers.at("Content-Type"), "text/html; charset=utf-8") << label;
    EXPECT_EQ(headers.at("Accept-Ranges"), "bytes") << label;
    EXPECT_EQ(headers.at("Access-Control-Allow-Origin"), "tovalen://localhost") << label;
    EXPECT_NE(headers.at("Content-Security-Policy").find("img-src asset://localhost/p0123456789abcdef/tmp/a%20b/;"),
              std::string::npos)
        << label;
  }
}

}  // namespace
}  // namespace tovalen::webview

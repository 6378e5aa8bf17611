/*
 * Works out the status, headers and byte span of a local-file answer from the file's size and the
 * request's Range header. Reading the bytes is left to the caller. The range is judged first and
 * the size limit second. Only a served answer gets the page-origin and content-policy headers.
 */
#include "local_file_response.h"

#include <algorithm>

#include "byte_range.h"
#include "content_policy.h"
#include "origins.h"

namespace tovalen::webview {

LocalFileAnswer answer_local_file(std::optional<std::string_view> range_header, std::uint64_t size,
                                  std::string_view content_type, std::string_view folder_address) {
  LocalFileAnswer answer;
  const RangeAnswer range = answer_range(range_header, size);
  if (range.kind == RangeAnswer::Unsatisfiable) {
    answer.status = 416;
    answer.headers = {{"Content-Type", "text/plain; charset=utf-8"}, {"Content-Range", "bytes */" + std::to_string(size)}};
    answer.text = "请求的范围超出文件末尾";
    return answer;
  }
  // Only a whole-file answer is refused for size. A range over a large file is cut to the limit
  // below instead.
  if (range.kind == RangeAnswer::Whole && size > kLocalFileAnswerLimit) {
    answer.status = 404;
    answer.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
    answer.text = "文件超过预览上限（" + std::to_string(kLocalFileAnswerLimit >> 20) + " MB）";
    return answer;
  }
  answer.headers = {{"Content-Type", std::string(content_type)},
                    {"Accept-Ranges", "bytes"},
                    {"Access-Control-Allow-Origin", std::string(kPageOrigin)},
                    {"Content-Security-Policy", local_file_policy(folder_address)}};
  if (range.kind == RangeAnswer::Partial) {
    answer.status = 206;
    answer.first = range.first;
    // The length is capped. For example, "bytes=0-" on a 20 GiB file serves 536870912 bytes, and
    // its Content-Range ends at 536870911.
    answer.length = std::min(range.length, kLocalFileAnswerLimit);
    answer.headers.emplace_back("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                     std::to_string(range.first + answer.length - 1) + "/" +
                                                     std::to_string(size));
  } else {
    answer.length = size;
  }
  return answer;
}

}  // namespace tovalen::webview

// The status and headers of a local-file answer, and which of the file's bytes it carries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovalen::webview {

// The most one answer carries: the window's preview limit, as read_file_bytes holds the
// panel's files to it. No viewer of the page asks for more, and a page shown in the preview
// cannot make the window stream a huge file of its folder (a 20 GiB sparse file) into it.
inline constexpr std::uint64_t kLocalFileAnswerLimit = std::uint64_t{512} << 20;

struct LocalFileAnswer {
  int status = 200;          // 200, 206 for one satisfiable range, 416 past the end, 404 too large
  std::uint64_t first = 0;   // the first byte served
  std::uint64_t length = 0;  // how many bytes are served: never past `size`
  std::vector<std::pair<std::string, std::string>> headers;
  std::string text;          // the body of a 416 or 404 answer
};

// For a file that reported `size` bytes when it was opened: the bytes to serve and the headers:
// Content-Type, Accept-Ranges, Access-Control-Allow-Origin (the page's origin), the
// local-file policy of `folder_address` (the address of the folder holding the file, or empty
// when it has none) and, for 206 and 416, Content-Range. A whole file larger than
// kLocalFileAnswerLimit is 404; a range is cut there (media elements ask for ranges and ask
// again for the rest).
LocalFileAnswer answer_local_file(std::optional<std::string_view> range_header, std::uint64_t size,
                                  std::string_view content_type, std::string_view folder_address);

}  // namespace tovalen::webview

/*
 * Turns the path of a local-file address into the local path, preview and folder address it names,
 * or into a status and message refusing it. parse_local_file_address tells the two forms apart by
 * whether a "/" follows the first component. With no "/", the rest is one percent-encoded path.
 * Otherwise the first component must be a preview name, and the rest is split and decoded segment
 * by segment.
 */
#include "local_file_path.h"

#include <vector>

#include "origins.h"
#include "percent_encoding.h"
#include "utf8_sequence.h"

namespace tovalen::webview {
namespace {

// Splits on every "/" and keeps empty parts: "a//b" gives "a", "", "b", and "" gives one empty
// part.
std::vector<std::string_view> split(std::string_view path) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t slash = path.find('/');
    parts.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) return parts;
    path.remove_prefix(slash + 1);
  }
}

LocalFileAddress refused(int status, std::string error) {
  LocalFileAddress answer;
  answer.status = status;
  answer.error = std::move(error);
  return answer;
}

// The letter "p" or "w" followed by exactly 16 lowercase hexadecimal digits. Uppercase digits, or
// a 15- or 17-digit tail, fail.
bool is_preview(std::string_view segment) {
  if (segment.size() != 17 || (segment[0] != 'p' && segment[0] != 'w')) return false;
  for (const char c : segment.substr(1)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

LocalFileAddress one_component(std::string_view encoded) {
  LocalFileAddress answer;
  answer.path = percent_decode(encoded);
  if (answer.path.empty()) return refused(404, "未找到文件");
  if (answer.path.find('\0') != std::string::npos) return refused(400, "路径中含有 NUL 字节");
  // Only absolute paths are scanned for "..", so a relative start-up path such as "../a.png"
  // passes unchanged.
  if (answer.path.starts_with('/')) {
    for (std::string_view part : split(answer.path)) {
      if (part == "..") return refused(403, "绝对路径中含有“..”");
    }
  }
  return answer;
}

LocalFileAddress segments(std::string_view preview, const std::vector<std::string_view>& encoded) {
  LocalFileAddress answer;
  answer.preview = preview;
  answer.folder = std::string(kLocalFileOrigin) + "/" + answer.preview + "/";
  // An absolute preview starts the path at "/", so segments "tmp" and "x.png" give "/tmp/x.png". A
  // "w" preview leaves the path relative, giving "tmp/x.png".
  if (preview[0] == 'p') answer.path = "/";
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    const std::string segment = percent_decode(encoded[i]);
    if (segment.find('\0') != std::string::npos) return refused(400, "路径中含有 NUL 字节");
    if (segment == "." || segment == "..") return refused(403, "路径中含有“.”或“..”一段");
    if (segment.find_first_of("/\\") != std::string::npos) return refused(403, "路径的一段中含有“/”或“\\”");
    if (!is_utf8(segment, false)) return refused(403, "路径的一段不是 UTF-8");
    if (i > 0) answer.path += '/';
    answer.path += segment;
    // The folder collects every segment but the last, encoded again here. For example, "a b/x.png"
    // adds "a%20b/".
    if (i + 1 < encoded.size()) answer.folder += percent_encode_component(segment) + "/";
  }
  // Only a "w" preview whose single segment is empty, as in "/w…/", ends here with an empty path.
  if (answer.path.empty()) return refused(404, "未找到文件");
  return answer;
}

}  // namespace

LocalFileAddress parse_local_file_address(std::string_view encoded) {
  // One leading "/" is dropped, so "%2Fetc%2Fhosts" and "/%2Fetc%2Fhosts" name the same path.
  if (encoded.starts_with('/')) encoded.remove_prefix(1);
  const std::size_t slash = encoded.find('/');
  if (slash == std::string_view::npos) return one_component(encoded);
  const std::string_view preview = encoded.substr(0, slash);
  if (!is_preview(preview)) return refused(404, "不是本地文件的地址");
  return segments(preview, split(encoded.substr(slash + 1)));
}

}  // namespace tovalen::webview

#include "local_file_path.h"

#include <vector>

#include "percent_encoding.h"

namespace tovalen::webview {
namespace {

std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    parts.push_back(path.substr(0, slash));
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return parts;
}

LocalFileRequestPath refused(int status, std::string error) {
  LocalFileRequestPath answer;
  answer.status = status;
  answer.error = std::move(error);
  return answer;
}

}  // namespace

LocalFileRequestPath local_file_request_path(std::string_view encoded) {
  if (encoded.starts_with('/')) encoded.remove_prefix(1);
  LocalFileRequestPath answer;
  answer.path = percent_decode(encoded);
  if (answer.path.empty()) return refused(404, "not found");
  if (answer.path.find('\0') != std::string::npos) return refused(400, "a path with a NUL byte");
  if (answer.path.starts_with('/')) {
    for (std::string_view part : components(answer.path)) {
      if (part == "..") return refused(403, "an absolute path with \"..\"");
    }
  }
  return answer;
}

std::string containing_folder(std::string_view path, std::string_view current_folder) {
  std::vector<std::string_view> kept;
  const auto walk = [&kept](std::string_view text) {
    for (std::string_view part : components(text)) {
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        if (!kept.empty()) kept.pop_back();
      } else {
        kept.push_back(part);
      }
    }
  };
  if (!path.starts_with('/')) walk(current_folder);
  walk(path);
  if (!kept.empty()) kept.pop_back();  // the file's own name
  std::string folder = "/";
  for (std::string_view part : kept) {
    folder += part;
    folder += '/';
  }
  return folder;
}

}  // namespace tovalen::webview

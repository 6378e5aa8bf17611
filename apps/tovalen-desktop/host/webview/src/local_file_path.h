// The local path that a local-file address names, and the refusals that need no file.
#pragma once

#include <string>
#include <string_view>

namespace tovalen::webview {

struct LocalFileRequestPath {
  std::string path;  // the decoded path, when status is 200
  int status = 200;  // else 404 (no path), 400 (a NUL byte), 403 ("..")
  std::string error;
};

// `encoded` is the address's path as it arrived: "/" and the local path percent-encoded as one
// component. A NUL byte would cut the path short where the system reads it, so that
// "passwd%00.png" opened "passwd" under the type of ".png". An absolute path with a ".."
// component is refused: a previewed page may load what lies in its folder and below, which
// its policy tells by the path's beginning, and ".." would lead out while keeping that
// beginning. Relative paths (a start-up file as typed) keep their "..".
LocalFileRequestPath local_file_request_path(std::string_view encoded);

// The folder that holds `path` (absolute, or relative to `current_folder`), absolute, with "."
// and ".." resolved by name, ending in "/".
std::string containing_folder(std::string_view path, std::string_view current_folder);

}  // namespace tovalen::webview

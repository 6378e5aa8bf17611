// The local path that a local-file address names, the preview it belongs to, and the refusals
// that need no file.
//
// Two forms of address are served:
//   asset://localhost/<the whole path percent-encoded as one component>
//   asset://localhost/<preview>/<segment>/<segment>/…/<name>
// In the second, each segment of the path is percent-encoded on its own, so that a page shown
// under it resolves the relative names it gives ("pic.png", "img/a.png", "../css/site.css")
// inside its own folder, and every address resolved so carries the same <preview>: the letter
// "p" (an absolute path: the segments follow "/") or "w" (a path relative to the window's
// working folder) and 16 lower-case hexadecimal digits, which the page draws afresh for every
// file it shows.
#pragma once

#include <string>
#include <string_view>

namespace tovalen::webview {

struct LocalFileAddress {
  std::string path;  // the local path, when status is 200
  // The preview the address belongs to ("p…" or "w…"); empty for the one-component form.
  std::string preview;
  // The address of the folder holding the file, ending in "/", as a page's policy names it:
  // each segment percent-encoded again by us, whatever the request wrote. Empty for the
  // one-component form, whose pages cannot name their folder by a relative address.
  std::string folder;
  int status = 200;  // else 404 (no path, or not an address of ours), 400 (a NUL byte), 403
  std::string error;
};

// `encoded` is the address's path as it arrived. Refused before any file is touched:
// - a NUL byte anywhere, which would cut the path short where the system reads it
//   ("passwd%00.png" opened "passwd" under the type of ".png");
// - in the one-component form, an absolute path with a ".." component;
// - in the segment form, a segment that is "." or ".." however it is encoded, one that decodes
//   to hold "/" or "\", and one that is not UTF-8. The web view checks a page's loads against
//   its folder by the decoded address's beginning, so such a segment would keep that beginning
//   and lead elsewhere: "a%2F..%2F..%2Fsecret" is one segment to the address parser and three
//   to the file system, and two byte sequences that are not UTF-8 decode alike.
// Relative paths of the one-component form (a start-up file as typed) keep their "..".
LocalFileAddress parse_local_file_address(std::string_view encoded);

}  // namespace tovalen::webview

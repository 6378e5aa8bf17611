#include "platform/windows_path.h"

#include <vector>

#include "lib/utf8.h"

namespace tovalen::platform {

std::string strip_verbatim_prefix(std::string_view path) {
  constexpr std::string_view kVerbatim = "\\\\?\\";
  if (path.substr(0, kVerbatim.size()) != kVerbatim) return std::string(path);
  std::string_view rest = path.substr(kVerbatim.size());
  // \\?\UNC\server\share becomes \\server\share, while \\?\C:\dir becomes C:\dir.
  if (rest.substr(0, 4) == "UNC\\") return "\\\\" + std::string(rest.substr(4));
  return std::string(rest);
}

std::string display_path(std::string_view path_bytes) {
  return strip_verbatim_prefix(utf8::decode_lossy(path_bytes));
}

namespace {

std::vector<std::string> windows_components(std::string_view path) {
  std::vector<std::string> out;
  std::string current;
  // A leading separator is kept as a "\" first component, so "\a" and "a" differ.
  bool leading_root = !path.empty() && (path.front() == '\\' || path.front() == '/');
  auto flush = [&] {
    // Empty pieces from repeated or trailing separators are dropped, and so is ".": "c:\dir\.\x\"
    // and "C:/dir//x" both give C:, dir, x.
    if (!current.empty() && current != ".") out.push_back(current);
    current.clear();
  };
  for (char c : path) {
    if (c == '\\' || c == '/') {
      flush();
    } else {
      current.push_back(c);
    }
  }
  flush();
  // A drive prefix "X:" compares without letter case.
  if (!out.empty() && out.front().size() == 2 && out.front()[1] == ':') {
    char& d = out.front()[0];
    // Only an ASCII lower-case letter is raised.
    if (d >= 'a' && d <= 'z') d = static_cast<char>(d - 'a' + 'A');
  }
  if (leading_root) out.insert(out.begin(), "\\");
  return out;
}

}  // namespace

bool same_windows_path_text(std::string_view a, std::string_view b) {
  return windows_components(a) == windows_components(b);
}

}  // namespace tovalen::platform

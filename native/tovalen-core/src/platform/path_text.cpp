/*
 * Lexical helpers built on components(), which splits text on '/' and drops empty and "." parts.
 * Absoluteness is judged only from a leading '/', so every function that compares or rebuilds
 * paths checks it separately.
 */
#include "platform/path_text.h"

#include <vector>

namespace tovalen::platform {
namespace {

// "/a//./b/" gives {"a","b"}; the leading slash is lost, which is why same_path_text also compares
// is_absolute.
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  while (pos < path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(pos, end - pos);
    if (!part.empty() && part != ".") out.push_back(part);
    pos = end + 1;
  }
  return out;
}

}  // namespace

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string join_path(std::string_view base, std::string_view rel) {
  if (is_absolute(rel)) return std::string(rel);
  std::string out(base);
  if (out.empty() || out.back() != '/') out.push_back('/');
  out.append(rel);
  return out;
}

std::optional<std::string> file_name(std::string_view path) {
  auto parts = components(path);
  // A trailing ".." names a folder, never a file, so it has no name.
  if (parts.empty() || parts.back() == "..") return std::nullopt;
  return std::string(parts.back());
}

std::optional<std::string> parent_path(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path.empty() || path == "/") return std::nullopt;
  const std::size_t slash = path.rfind('/');
  // "out.docx" has no slash and yields an empty parent, not none.
  if (slash == std::string_view::npos) return std::string();
  std::string_view parent = path.substr(0, slash);
  while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
  // For "/out.docx" the slash is at index 0 and the text before it is empty, so the parent is the
  // root.
  if (parent.empty()) return std::string("/");
  return std::string(parent);
}

std::string normalize_lexically(std::string_view path) {
  std::vector<std::string_view> kept;
  for (std::string_view part : components(path)) {
    // ".." cancels the part before it unless nothing is kept or the last kept part is itself "..".
    // For "../a/..", kept goes {".."} then {"..","a"} then {".."}.
    if (part == ".." && !kept.empty() && kept.back() != "..") {
      kept.pop_back();
    } else if (part == ".." && is_absolute(path)) {
      continue;  // "/.." is "/"
    } else {
      kept.push_back(part);
    }
  }
  std::string out = is_absolute(path) ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out.push_back('/');
    out.append(kept[i]);
  }
  // A relative path that cancels out, like "a/..", becomes "." rather than empty text.
  if (out.empty()) out = ".";
  return out;
}

bool same_path_text(std::string_view a, std::string_view b) {
  return is_absolute(a) == is_absolute(b) && components(a) == components(b);
}

}  // namespace tovalen::platform

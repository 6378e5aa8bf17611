#include "desktop/commands/output_naming.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "desktop/platform/file_system.h"

namespace tovalen::desktop {
namespace {

struct NameParts {
  std::string parent;
  std::string stem;
  std::optional<std::string> extension;
};

// The path's last component as a file name (empty components and "." are skipped, as a path's
// components are read), with the folder part before it; none when the path ends in "..", is a
// root, or holds no component.
std::optional<NameParts> split_name(const std::string& path) {
  std::size_t end = path.size();
  std::size_t start = end;
  for (;;) {
    while (end > 0 && path[end - 1] == '/') --end;
    if (end == 0) return std::nullopt;
    start = path.rfind('/', end - 1);
    start = start == std::string::npos ? 0 : start + 1;
    if (path.compare(start, end - start, ".") != 0) break;
    if (start == 0) return std::nullopt;  // "." alone, at the start: the current folder
    end = start;
  }
  const std::string name = path.substr(start, end - start);
  if (name == "..") return std::nullopt;

  NameParts parts;
  std::string parent = path.substr(0, start);
  for (;;) {
    while (!parent.empty() && parent.back() == '/') parent.pop_back();
    if (parent.size() >= 2 && parent.compare(parent.size() - 2, 2, "/.") == 0) {
      parent.pop_back();
      continue;
    }
    break;
  }
  // What was stripped is separators and "." only: an absolute path keeps its root.
  if (parent.empty() && path[0] == '/') parent = "/";
  parts.parent = std::move(parent);

  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) {
    parts.stem = name;
  } else {
    parts.stem = name.substr(0, dot);
    parts.extension = name.substr(dot + 1);
  }
  return parts;
}

// An unsigned 32-bit number: decimal digits after at most one "+", not empty.
std::optional<std::uint64_t> parse_version(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return value;
}

std::string join(const std::string& parent, const std::string& name) {
  if (parent.empty()) return name;
  if (parent.back() == '/') return parent + name;
  return parent + "/" + name;
}

}  // namespace

Outcome<std::string> next_available_output(const std::string& path, const ExistsFn& exists) {
  if (!exists(path)) return path;
  const std::optional<NameParts> parts = split_name(path);
  if (!parts) return Rejection{"产物文件名无法解析"};

  std::string base = parts->stem;
  std::uint64_t first = 2;
  if (const std::size_t mark = parts->stem.rfind("-v"); mark != std::string::npos) {
    if (auto number = parse_version(std::string_view(parts->stem).substr(mark + 2))) {
      base = parts->stem.substr(0, mark);
      first = *number + 1;
    }
  }
  for (std::uint64_t n = first; n <= MAX_OUTPUT_VERSION; ++n) {
    std::string name = base + "-v" + std::to_string(n);
    if (parts->extension) name += "." + *parts->extension;
    std::string candidate = join(parts->parent, name);
    if (!exists(candidate)) return candidate;
  }
  return Rejection{"无法生成可用的产物版本路径（已尝试至 v9999）"};
}

Outcome<std::string> next_available_output(const std::string& path) {
  return next_available_output(
      path, [](const std::string& p) { return platform::system_file_system().kind(p) != platform::EntryKind::Missing; });
}

}  // namespace tovalen::desktop

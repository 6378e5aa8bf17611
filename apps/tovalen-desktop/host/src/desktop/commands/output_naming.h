// next_available_output: a free output path made from a proposed one by adding or raising a
// "-v" version number, so that the page never proposes to overwrite an earlier result.
#pragma once

#include <functional>
#include <string>
#include <variant>

#include "desktop/rejection.h"

namespace tovalen::desktop {

inline constexpr unsigned MAX_OUTPUT_VERSION = 9999;

// Whether something exists at a path (the file system's metadata can be read, links followed).
using ExistsFn = std::function<bool(const std::string& path)>;

// `path` itself when free; else the first free candidate, or the rejection text
// "产物文件名无法解析" / "无法生成可用的产物版本路径（已尝试至 v9999）". "/" is the only separator:
// a parent written with backslashes is kept as written, and a candidate is joined to its
// parent with "/".
Outcome<std::string> next_available_output(const std::string& path, const ExistsFn& exists);

// The same against the real file system.
Outcome<std::string> next_available_output(const std::string& path);

}  // namespace tovalen::desktop

// Test support: the files a store has moved aside.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tovalen::desktop::testing {

// The files beside `path` whose names begin with its set-aside prefix.
inline std::vector<std::string> set_aside_files(const std::string& path) {
  std::vector<std::string> found;
  const std::filesystem::path p(path);
  for (const auto& entry : std::filesystem::directory_iterator(p.parent_path())) {
    if (entry.path().filename().string().rfind(p.filename().string() + ".corrupt-", 0) == 0) {
      found.push_back(entry.path().string());
    }
  }
  return found;
}

}  // namespace tovalen::desktop::testing

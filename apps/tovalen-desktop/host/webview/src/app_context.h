// The fixed description with which the desktop face starts: identity, the window `main`, the
// page's policy, the granted framework services and their scopes, the embedded page. Nothing
// of it is read at run time.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "allow_list.h"
#include "asset_table.h"

namespace tovalen::webview {

struct WindowConfig {
  std::string label = "main";
  std::string title;
  int width = 1440;  // inner size, logical pixels
  int height = 900;
  int min_width = 900;
  int min_height = 600;
  std::string page = "index.html";
};

struct AppContext {
  std::string product_name;
  std::string version;
  WindowConfig window;
  std::string_view content_security_policy;
  AllowList allow_list;
  std::vector<std::string> open_path_scope;   // of the opening service
  std::vector<std::string> local_file_scope;  // of the local-file origin
  const AssetTable* assets = nullptr;
};

std::unique_ptr<AppContext> build_app_context(const AssetTable& assets);

}  // namespace tovalen::webview

// Optional libraries of our own, opened at run time only when a feature needs them (the PDF
// reader, later the HTTP client and the web view), so that starting the program never pays
// for their dependencies.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovalen::platform {

// The folder holding the running executable (from /proc/self/exe); none when it cannot be read.
std::optional<std::string> executable_directory();

struct PluginEntry {
  void* address = nullptr;  // the entry symbol; null on failure
  std::string error;        // on failure: the dynamic loader's text, which names the file or symbol
};

// Opens the library `file_name` from the executable's folder (never the current directory, an
// environment variable or a search path) with every symbol bound now and kept local, and looks
// up the C symbol `entry`. Refuses a name holding "/". The library stays loaded until the
// process ends, so the address stays valid; opening it again is cheap.
PluginEntry load_plugin_entry(std::string_view file_name, const char* entry);

}  // namespace tovalen::platform

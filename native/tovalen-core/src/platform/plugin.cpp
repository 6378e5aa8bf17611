/*
 * Finds the folder of the running executable through /proc/self/exe and opens a named library from
 * that folder only, giving back either the address of one entry symbol or an error text.
 * load_plugin_entry checks the name, builds an absolute path from executable_directory, then calls
 * dlopen and dlsym, clearing dlerror before each so that the text read afterwards belongs to that
 * call.
 */
#include "platform/plugin.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tovalen::platform {

std::optional<std::string> executable_directory() {
  std::string target(256, '\0');
  for (;;) {
    // readlink adds no terminating byte and cuts a long target short without an error, so a result
    // that fills the whole buffer counts as possibly cut.
    const ssize_t n = ::readlink("/proc/self/exe", target.data(), target.size());
    if (n < 0) return std::nullopt;
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      break;
    }
    target.resize(target.size() * 2);  // possibly cut short: try again with more room
  }
  const std::size_t slash = target.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  // A binary directly in the root folder, such as "/tovalen", gives slash 0, so the folder is "/"
  // and not an empty string.
  return slash == 0 ? std::string("/") : target.substr(0, slash);
}

PluginEntry load_plugin_entry(std::string_view file_name, const char* entry) {
  PluginEntry result;
  if (file_name.empty() || file_name.find('/') != std::string_view::npos) {
    result.error = "plugin name must be a bare file name: " + std::string(file_name);
    return result;
  }
  const std::optional<std::string> dir = executable_directory();
  if (!dir) {
    result.error = "cannot find the folder of the running executable: " + std::string(std::strerror(errno));
    return result;
  }
  // An absolute path: the dynamic loader then opens exactly this file and searches nowhere.
  const std::string path = (*dir == "/" ? std::string() : *dir) + "/" + std::string(file_name);

  ::dlerror();
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    result.error = why != nullptr ? why : path + ": cannot be opened";
    return result;
  }
  ::dlerror();
  void* address = ::dlsym(handle, entry);
  // Both a dlerror text and a null address count as failure; the handle is then closed, since
  // nothing from it is kept.
  if (const char* why = ::dlerror(); why != nullptr || address == nullptr) {
    result.error = why != nullptr ? why : path + ": " + entry + " is null";
    ::dlclose(handle);
    return result;
  }
  result.address = address;
  return result;
}

}  // namespace tovalen::platform

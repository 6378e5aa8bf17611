/*
 * Supports stopping a page that stopped answering or used too much memory. It reads an optional
 * memory-limit override and takes the previewed file's path from a read_file_bytes call. It then
 * builds the user's notice and the script that defines it on the next page's window.
 */
#include "page_stop.h"

#include <nlohmann/json.hpp>

#include <charconv>

#include "ipc_request.h"

namespace tovalen::webview {

WebMemoryLimits web_memory_limits(const char* override_mib) {
  WebMemoryLimits limits;
  if (override_mib == nullptr) return limits;
  const std::string_view text(override_mib);
  unsigned value = 0;
  const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must parse as a value that fits in unsigned and is at least 64. "600MB" stops
  // early, " 600", "-1" and "" do not parse, and an overflow reports an error. Every refusal keeps
  // 1280.
  if (err == std::errc() && end == text.data() + text.size() && value >= 64) limits.limit_mib = value;
  return limits;
}

std::optional<std::string> previewed_path(std::string_view command, bool bytes, std::string_view body) {
  if (command != "read_file_bytes" || bytes) return std::nullopt;
  // Parsing with exceptions off gives a discarded value for bad JSON. That value is not an object,
  // so it yields none.
  const nlohmann::json args = nlohmann::json::parse(body, nullptr, false);
  if (!args.is_object()) return std::nullopt;
  const auto it = args.find("path");
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::string page_stopped_notice(const std::optional<std::string>& path) {
  if (!path) return "页面无响应（或内存超过上限），已停止预览";
  // Either slash separates, so "C:\d\a.pdf" and "/home/u/a.pdf" both give "a.pdf".
  const std::size_t slash = path->find_last_of("/\\");
  const std::string name = slash == std::string::npos ? *path : path->substr(slash + 1);
  return "预览 " + name + " 时页面无响应（或内存超过上限），已停止预览";
}

std::string page_stopped_script(std::string_view notice) {
  // json_string quotes and escapes the notice. The property is neither enumerable nor writable but
  // stays configurable.
  return "Object.defineProperty(window, \"__TOVALEN_PAGE_STOPPED__\", {value: " + json_string(notice) +
         ", configurable: true, enumerable: false, writable: false});";
}

}  // namespace tovalen::webview

/*
 * Builds the reduced failure envelope of tovalen_call and the Chinese texts for a worker that
 * failed or was given up. task_panicked quotes a panic message through quoted, which first makes
 * the text valid UTF-8 and then escapes it byte by byte. worker_failed and call_given_up both go
 * through reduced_failure under internal and desktop_worker_failed, so they differ only in their
 * message.
 */
#include "desktop/bridge/worker_failure.h"

#include "lib/utf8.h"

namespace tovalen::desktop {
namespace {

// The message between double quotes; \t \r \n \0 \" \\ escaped by name and every other control
// character as \u{hex}. Bytes that are not UTF-8 become U+FFFD first.
std::string quoted(const std::string& message) {
  static constexpr char kHex[] = "0123456789abcdef";
  // After lossy decoding every byte is part of valid UTF-8, and multi-byte characters pass through
  // unchanged because all of their bytes are 0x80 or above.
  const std::string text = utf8::is_valid(message) ? message : utf8::decode_lossy(message);
  std::string out = "\"";
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (b < 0x20 || b == 0x7F) {
          out += "\\u{";
          if (b >= 0x10) out += kHex[b >> 4];
          out += kHex[b & 0xF];
          out += '}';
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace

json reduced_failure(std::string_view error_class, std::string_view code, std::string message) {
  return json{{"error", {{"class", error_class}, {"code", code}, {"message", std::move(message)}}}, {"ok", false}};
}

std::string task_panicked(std::uint64_t task_number, const std::string* message) {
  std::string text = "task " + std::to_string(task_number) + " panicked";
  if (message != nullptr) text += " with message " + quoted(*message);
  return text;
}

std::string task_cancelled(std::uint64_t task_number) {
  return "task " + std::to_string(task_number) + " was cancelled";
}

json worker_failed(const std::string& description) {
  return reduced_failure("internal", "desktop_worker_failed", "后台任务异常终止：" + description);
}

json call_given_up() {
  return reduced_failure("internal", "desktop_worker_failed", "后台任务已取消：已打开另一个文件，不再需要这次检查");
}

}  // namespace tovalen::desktop

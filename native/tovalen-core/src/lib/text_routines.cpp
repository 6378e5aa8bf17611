#include "lib/text_routines.h"

namespace tovalen {

std::string unix_stamp_at(std::chrono::system_clock::time_point now) {
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  // Whole seconds: a clock before 1970 (or at a fraction of its first second) gives 0.
  return "unix:" + std::to_string(secs < 0 ? 0 : secs);
}

std::string unix_stamp() { return unix_stamp_at(std::chrono::system_clock::now()); }

std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

}  // namespace tovalen

// The JSON text of one answer as it is written: kept in a string while it is small, and in a
// shared byte buffer once it passes kLargeAnswerBytes, so that a large answer (the snapshot of
// a long document) is handed to the page as it was written, without another copy of it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "desktop/call.h"
#include "desktop/platform/byte_buffer.h"

namespace tovalen::desktop {

inline constexpr std::size_t kLargeAnswerBytes = std::size_t{256} << 10;

class AnswerText {
 public:
  // Throws std::bad_alloc when the system refuses the memory.
  void add(std::string_view piece);
  void clear();
  // The answer: ResolveJson for a small text, ResolveLargeJson (sealed) for a large one.
  Answer resolve() &&;

 private:
  std::string small_;
  platform::ByteBuffer large_;
  bool is_large_ = false;
};

}  // namespace tovalen::desktop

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
// The most an answer may be, as written. The snapshot of 100 MiB of text in long lines is an
// answer of some 105 MB; 100 MiB of control characters, each written as a six-character escape,
// made one of 553 MB, which the page could not take in within its memory limit.
inline constexpr std::size_t kMaxAnswerBytes = std::size_t{192} << 20;
// The failure of an answer written past kMaxAnswerBytes; what was written is dropped.
inline constexpr const char* kAnswerTooLargeText = "答复超过 192 MiB（文本中的控制字符在答复中各占 6 字节），已停止";

class AnswerText {
 public:
  // Throws std::bad_alloc when the system refuses the memory, std::length_error with
  // kAnswerTooLargeText when the answer would pass kMaxAnswerBytes. Once refused, the answer
  // stays refused until it is cleared: a writer that catches the refusal and writes on (the
  // action core answers it as a failure envelope after the pieces already written) must not
  // hand the page a cut answer with another one spliced on.
  void add(std::string_view piece);
  void clear();
  // The answer: ResolveJson for a small text, ResolveLargeJson (sealed) for a large one;
  // std::length_error with kAnswerTooLargeText for one that was refused.
  Answer resolve() &&;

 private:
  std::string small_;
  platform::ByteBuffer large_;
  bool is_large_ = false;
  bool refused_ = false;
  std::size_t size_ = 0;
};

}  // namespace tovalen::desktop

/*
 * Gathers one answer's JSON pieces: add counts them against kMaxAnswerBytes and moves the text
 * from small_ into large_ once it reaches kLargeAnswerBytes, clear resets every field, and resolve
 * hands over whichever holder is in use.
 */
#include "desktop/bridge/answer_text.h"

#include <new>
#include <stdexcept>

namespace tovalen::desktop {

void AnswerText::add(std::string_view piece) {
  // Subtracting from the bound rather than adding to size_ keeps the check from overflowing, since
  // size_ never passes kMaxAnswerBytes.
  if (refused_ || piece.size() > kMaxAnswerBytes - size_) {
    // What was written is of no use any more: its memory goes at once.
    clear();
    refused_ = true;
    throw std::length_error(kAnswerTooLargeText);
  }
  size_ += piece.size();
  // Strictly below: a text that reaches exactly kLargeAnswerBytes goes into the buffer.
  if (!is_large_ && small_.size() + piece.size() < kLargeAnswerBytes) {
    small_.append(piece);
    return;
  }
  if (!is_large_) {
    if (!large_.append(small_)) throw std::bad_alloc();
    // Swapping with an empty string frees small_'s memory, which clear() on the string would keep.
    std::string().swap(small_);
    is_large_ = true;
  }
  if (!large_.append(piece)) throw std::bad_alloc();
}

void AnswerText::clear() {
  std::string().swap(small_);
  large_ = platform::ByteBuffer();
  is_large_ = false;
  refused_ = false;
  size_ = 0;
}

Answer AnswerText::resolve() && {
  if (refused_) throw std::length_error(kAnswerTooLargeText);
  if (!is_large_) return ResolveJson{std::move(small_)};
  if (!large_.seal()) throw std::bad_alloc();
  return ResolveLargeJson{std::move(large_)};
}

}  // namespace tovalen::desktop

// Text that holds a secret (the AI service's API key): its bytes are overwritten before the
// memory is given back, and it is never copied implicitly. Code that needs the secret takes a
// view of it; a copy that cannot be avoided is wiped as well.
#pragma once

#include <string>
#include <string_view>

namespace tovalen {

// Overwrites every byte of the text's buffer (its capacity, not only its size) with zeros,
// in a way the compiler does not drop, and leaves the text empty.
void wipe(std::string& text);
void wipe(std::u32string& text);

class SecretText {
 public:
  SecretText() = default;
  ~SecretText() { wipe(text_); }
  SecretText(SecretText&& other) noexcept { text_.swap(other.text_); }
  SecretText& operator=(SecretText&& other) noexcept {
    wipe(text_);
    text_.swap(other.text_);
    return *this;
  }
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;

  std::string_view view() const { return text_; }
  const char* c_str() const { return text_.c_str(); }
  // The buffer itself, for code that fills it in place; it is wiped with the object.
  std::string& buffer() { return text_; }

 private:
  std::string text_;
};

}  // namespace tovalen

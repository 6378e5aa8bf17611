#include "lib/secret_text.h"

#include <openssl/crypto.h>

namespace tovalen {

void wipe(std::string& text) {
  // The whole buffer: bytes past the size may still hold an earlier, longer content.
  if (text.capacity() > 0) OPENSSL_cleanse(text.data(), text.capacity());
  text.clear();
}

void wipe(std::u32string& text) {
  if (text.capacity() > 0) OPENSSL_cleanse(text.data(), text.capacity() * sizeof(char32_t));
  text.clear();
}

}  // namespace tovalen

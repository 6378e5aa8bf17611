#include "desktop/secret_text.h"

#include <openssl/crypto.h>

namespace tovalen::desktop {

void wipe(std::string& text) {
  // The whole buffer: bytes past the size may still hold an earlier, longer content.
  if (text.capacity() > 0) OPENSSL_cleanse(text.data(), text.capacity());
  text.clear();
}

}  // namespace tovalen::desktop

// Protection of the stored API key for the current user (the role the Windows data-protection
// API plays there): protect turns bytes into a blob that only this user on this machine can
// turn back, unprotect does that.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/platform/file_system.h"
#include "lib/secret_text.h"

namespace tovalen::desktop::platform {

class KeyProtector {
 public:
  virtual ~KeyProtector() = default;
  // The blob for `plain`, or the system's error.
  virtual std::optional<FsError> protect(std::string_view plain, std::string& blob) = 0;
  // The bytes a blob of this user holds, or the system's error: a blob made with another
  // master key, or changed or cut short in any byte, fails with EBADMSG.
  virtual std::optional<FsError> unprotect(std::string_view blob, SecretText& plain) = 0;
};

// AES-256-GCM under a random 32-byte master key kept in `folder`/master.key (mode 0600, the
// folder 0700, both created by the first protect; unprotect never creates them). The blob is
// a version byte (1), the 12-byte nonce, the ciphertext and the 16-byte tag; the associated
// data names the user id, so a blob moved to another account does not open there.
// Without a folder every call fails with ENOENT.
std::unique_ptr<KeyProtector> master_key_protector(std::optional<std::string> folder);

}  // namespace tovalen::desktop::platform

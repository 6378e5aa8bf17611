/*
 * Encrypts and decrypts the API key with AES-256-GCM through OpenSSL, under a per-user master key
 * file. protect loads the key, creating folder and key when it is missing, then fills the blob
 * with version byte, fresh nonce, ciphertext and tag. unprotect only reads an existing key, checks
 * the blob's length and version, and lets the GCM tag reject any change. Both bind the current uid
 * as associated data.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cerrno>
#include <memory>

#include "desktop/platform/key_protector.h"
#include "platform/files.h"

namespace tovalen::desktop::platform {
namespace {

constexpr unsigned char kBlobVersion = 1;
constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;
constexpr const char* kMasterKeyName = "master.key";

FsError last_fs_error() { return FsError{errno}; }

// The master key, wiped when dropped.
struct MasterKey {
  std::array<unsigned char, kKeyBytes> bytes{};
  ~MasterKey() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

struct CipherContext {
  // The context is null if allocation fails; both callers check it before use.
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

// Binds a blob to the account that made it.
std::string associated_data() { return "tovalen api key v1; uid " + std::to_string(::getuid()); }

std::optional<FsError> read_master_key(const std::string& path, MasterKey& key) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return last_fs_error();
  std::optional<FsError> failure;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    failure = last_fs_error();
  } else if (!S_ISREG(st.st_mode) || st.st_size != static_cast<off_t>(kKeyBytes)) {
    failure = FsError{EBADMSG};
  } else {
    std::size_t got = 0;
    while (got < kKeyBytes) {
      const ssize_t n = ::read(fd, key.bytes.data() + got, kKeyBytes - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        failure = n < 0 ? last_fs_error() : FsError{EBADMSG};
        break;
      }
      got += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
  return failure;
}

// A folder readable by its owner only; one that is already there is used as it is.
std::optional<FsError> make_private_folder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return std::nullopt;
  return last_fs_error();
}

// Writes a fresh random key under a temporary name and links it into place, so that the
// master key name never holds a partial key; when another process was first, its key is used.
std::optional<FsError> create_master_key(const std::string& folder, const std::string& path) {
  const std::string root = folder_of(folder);
  // For "/d/share/app/kp", "/d/share" is made by the general helper; "/d/share/app" and
  // "/d/share/app/kp" are then made with 0700.
  if (auto err = tovalen::platform::create_directories(folder_of(root))) return FsError{err->code};
  if (auto err = make_private_folder(root)) return err;
  if (auto err = make_private_folder(folder)) return err;

  MasterKey fresh;
  if (RAND_bytes(fresh.bytes.data(), static_cast<int>(fresh.bytes.size())) != 1) return FsError{EIO};
  // The pid in the temporary name keeps two processes from writing the same temporary file; O_EXCL
  // refuses one already there.
  const std::string temp = path + "." + std::to_string(::getpid()) + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return last_fs_error();
  std::optional<FsError> failure;
  const std::string_view bytes(reinterpret_cast<const char*>(fresh.bytes.data()), fresh.bytes.size());
  if (auto err = tovalen::platform::write_all(fd, bytes)) failure = FsError{err->code};
  if (!failure && ::fsync(fd) != 0) failure = last_fs_error();
  if (::close(fd) != 0 && errno != EINTR && !failure) failure = last_fs_error();
  // link, unlike rename, never replaces. EEXIST means another process placed its key first, and
  // the read that follows in protect loads that one.
  if (!failure && ::link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) failure = last_fs_error();
  ::unlink(temp.c_str());
  if (failure) return failure;
  // Flushing the folder makes the new name durable; a failure here is ignored because the key is
  // already in place.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return std::nullopt;
}

class MasterKeyProtector final : public KeyProtector {
 public:
  explicit MasterKeyProtector(std::optional<std::string> folder) : folder_(std::move(folder)) {}

  std::optional<FsError> protect(std::string_view plain, std::string& blob) override {
    if (!folder_) return FsError{ENOENT};
    const std::string path = *folder_ + "/" + kMasterKeyName;
    MasterKey key;
    std::optional<FsError> loaded = read_master_key(path, key);
    // Only a missing key is created. Any other read failure, such as a damaged key, is returned as
    // it is, so protect never overwrites an existing key.
    if (loaded && loaded->code == ENOENT) {
      if (auto err = create_master_key(*folder_, path)) return err;
      loaded = read_master_key(path, key);
    }
    if (loaded) return loaded;

    std::array<unsigned char, kNonceBytes> nonce{};
    if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1) return FsError{EIO};
    // Layout: 1 version byte, 12 nonce bytes, the ciphertext (GCM keeps it the length of the
    // plaintext), then 16 tag bytes; "sk" gives 31 bytes.
    blob.assign(1 + kNonceBytes + plain.size() + kTagBytes, '\0');
    auto* out = reinterpret_cast<unsigned char*>(blob.data());
    out[0] = kBlobVersion;
    std::copy(nonce.begin(), nonce.end(), out + 1);
    unsigned char* cipher = out + 1 + kNonceBytes;
    const std::string aad = associated_data();
    CipherContext c;
    int len = 0;
    int final_len = 0;
    // The cipher is set first, then the nonce length, then key and nonce. The update with null
    // output feeds the associated data, which must come before the plaintext.
    const bool ok =
        c.ctx != nullptr && EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1 &&
        EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, key.bytes.data(), nonce.data()) == 1 &&
        EVP_EncryptUpdate(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()),
                          static_cast<int>(aad.size())) == 1 &&
        EVP_EncryptUpdate(c.ctx, cipher, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) == 1 &&
        EVP_EncryptFinal_ex(c.ctx, cipher + len, &final_len) == 1 &&
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagBytes, cipher + plain.size()) == 1;
    // On any failure the partial blob is cleared, so no half-filled output reaches the caller.
    if (!ok) {
      blob.clear();
      return FsError{EIO};
    }
    return std::nullopt;
  }

  std::optional<FsError> unprotect(std::string_view blob, SecretText& plain) override {
    if (!folder_) return FsError{ENOENT};
    MasterKey key;
    // The key is read before the blob is examined, so without a master key every blob fails with
    // ENOENT, even a malformed one.
    if (auto err = read_master_key(*folder_ + "/" + kMasterKeyName, key)) return err;
    // Anything shorter than 29 bytes cannot hold version, nonce and tag.
    if (blob.size() < 1 + kNonceBytes + kTagBytes || static_cast<unsigned char>(blob[0]) != kBlobVersion) {
      return FsError{EBADMSG};
    }
    const auto* in = reinterpret_cast<const unsigned char*>(blob.data());
    const unsigned char* nonce = in + 1;
    const unsigned char* cipher = nonce + kNonceBytes;
    // The last 16 bytes are the tag, and the ciphertext is what lies between nonce and tag, e.g. 2
    // bytes for a 31-byte blob.
    const std::size_t cipher_len = blob.size() - 1 - kNonceBytes - kTagBytes;
    std::array<unsigned char, kTagBytes> tag{};
    std::copy(cipher + cipher_len, cipher + cipher_len + kTagBytes, tag.begin());

    std::string& out = plain.buffer();
    wipe(out);
    out.assign(cipher_len, '\0');
    auto* dest = reinterpret_cast<unsigned char*>(out.data());
    const std::string aad = associated_data();
    CipherContext c;
    int len = 0;
    int final_len = 0;
    // The tag must be set before the final call, which fails on any mismatch of key, nonce,
    // associated data, ciphertext or tag.
    const bool ok =
        c.ctx != nullptr && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1 &&
        EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, key.bytes.data(), nonce) == 1 &&
        EVP_DecryptUpdate(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()),
                          static_cast<int>(aad.size())) == 1 &&
        EVP_DecryptUpdate(c.ctx, dest, &len, cipher, static_cast<int>(cipher_len)) == 1 &&
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) == 1 &&
        EVP_DecryptFinal_ex(c.ctx, dest + len, &final_len) == 1;
    if (!ok) {
      wipe(out);
      // Every decryption failure, an OpenSSL error included, is reported as EBADMSG.
      return FsError{EBADMSG};
    }
    return std::nullopt;
  }

 private:
  std::optional<std::string> folder_;
};

}  // namespace

std::unique_ptr<KeyProtector> master_key_protector(std::optional<std::string> folder) {
  return std::make_unique<MasterKeyProtector>(std::move(folder));
}

}  // namespace tovalen::desktop::platform

/*
 * Computes SHA-256 through OpenSSL's EVP interface and renders it as lower-case hex. The one-shot
 * sha256_hex and the streaming Sha256 share one fetched digest and one hex encoder. A Sha256 owns
 * a single digest context from construction to destruction; it takes update calls in order, and
 * hex_digest finishes the hash. Failure to create or start a context is raised as std::bad_alloc.
 */
#include "lib/sha256.h"

#include <openssl/evp.h>

#include <new>

namespace tovalen {
namespace {

// The digest fetched from the provider once: an implicit fetch on every initialisation costs
// more than hashing a paragraph, and inspection hashes every unit.
const EVP_MD* sha256_md() {
  static EVP_MD* const fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  // When the explicit fetch fails, the built-in digest is used instead; the static keeps the
  // fetched object for the whole process.
  return fetched != nullptr ? fetched : EVP_sha256();
}

std::string to_hex(const unsigned char* digest, unsigned int len) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(len * 2, '0');
  for (unsigned int i = 0; i < len; ++i) {
    // The high nibble comes first, so byte 0xAB becomes "ab".
    out[2 * i] = kHex[digest[i] >> 4];
    out[2 * i + 1] = kHex[digest[i] & 0x0F];
  }
  return out;
}

}  // namespace

struct Sha256::State {
  EVP_MD_CTX* ctx = nullptr;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->ctx = EVP_MD_CTX_new();
  // The context is freed here because a constructor that throws never runs the destructor.
  if (state_->ctx == nullptr || EVP_DigestInit_ex(state_->ctx, sha256_md(), nullptr) != 1) {
    EVP_MD_CTX_free(state_->ctx);
    throw std::bad_alloc();
  }
}

Sha256::~Sha256() { EVP_MD_CTX_free(state_->ctx); }

void Sha256::update(std::string_view bytes) {
  EVP_DigestUpdate(state_->ctx, bytes.data(), bytes.size());
}

std::string Sha256::hex_digest() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // Finishing does not restart the context.
  EVP_DigestFinal_ex(state_->ctx, digest, &len);
  return to_hex(digest, len);
}

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &len, sha256_md(), nullptr) != 1) throw std::bad_alloc();
  return to_hex(digest, len);
}

}  // namespace tovalen

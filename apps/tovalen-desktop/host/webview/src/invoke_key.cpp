/*
 * Makes and checks the per-launch key. new_invoke_key draws 16 random bytes and z85_encode writes
 * them as 20 characters; same_key compares a received key with the expected one.
 */
#include "invoke_key.h"

#include "platform/random_bytes.h"

namespace tovalen::webview {

std::string z85_encode(const std::array<std::uint8_t, 16>& bytes) {
  static constexpr char kAlphabet[] =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
  std::string text;
  text.reserve(20);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    // Each four-byte group is read big-endian and split into five base-85 digits, filled from the
    // last, so the most significant digit comes first.
    std::uint32_t value = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                          (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
    char block[5];
    for (int j = 4; j >= 0; --j) {
      block[j] = kAlphabet[value % 85];
      value /= 85;
    }
    text.append(block, 5);
  }
  return text;
}

std::optional<std::string> new_invoke_key() {
  std::array<std::uint8_t, 16> bytes{};
  if (!platform::fill_random(bytes)) return std::nullopt;
  return z85_encode(bytes);
}

bool same_key(std::string_view given, std::string_view expected) {
  // Only the length check returns early. Otherwise every byte pair is XORed and ORed in, so all
  // bytes are visited.
  if (given.size() != expected.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < given.size(); ++i) {
    difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
  }
  return difference == 0;
}

}  // namespace tovalen::webview

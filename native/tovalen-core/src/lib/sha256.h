// SHA-256 as 64 lower-case hexadecimal digits: the one form every record uses.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tovalen {

std::string sha256_hex(std::string_view bytes);

// Incremental form, for data that is streamed rather than held whole.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void update(std::string_view bytes);
  std::string hex_digest();  // finishes the hash

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tovalen

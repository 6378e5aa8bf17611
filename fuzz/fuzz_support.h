// Small helpers shared by the fuzz targets: the input as text, JSON or nothing, and a check
// that stops the run with a message when an invariant of the code under test does not hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "lib/json_text.h"

namespace tovalen::fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The input read as one JSON text; none when it is not JSON, so the target skips it.
inline std::optional<json> as_json(std::string_view text) {
  auto parsed = parse_json(text);
  if (!parsed) return std::nullopt;
  return std::move(parsed).value();
}

// abort() rather than assert(): the check must hold in every build type.
[[noreturn]] inline void broken(const char* what, const char* file, int line) {
  std::fprintf(stderr, "fuzz invariant broken at %s:%d: %s\n", file, line, what);
  std::abort();
}

}  // namespace tovalen::fuzz

#define FUZZ_CHECK(cond) \
  do {                   \
    if (!(cond)) ::tovalen::fuzz::broken(#cond, __FILE__, __LINE__); \
  } while (0)

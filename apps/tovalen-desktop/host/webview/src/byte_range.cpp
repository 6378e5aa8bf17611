/*
 * Turns an HTTP Range header into the answer for one file. read_number parses each bound strictly,
 * and answer_range chooses Whole, Partial or Unsatisfiable; for Partial it also gives the first
 * byte and the byte count, clamped to the file's size.
 */
#include "byte_range.h"

#include <charconv>

#include "web_space.h"

namespace tovalen::webview {
namespace {

// Digits only, no sign, no blanks, no overflow.
std::optional<std::uint64_t> read_number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  // A sign, a blank or trailing text leaves end short of the string and fails. A value past 64
  // bits sets an error and fails too.
  if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

}  // namespace

RangeAnswer answer_range(std::optional<std::string_view> header, std::uint64_t size) {
  if (!header) return {};
  std::string_view spec = trim_http_space(*header);
  if (!spec.starts_with("bytes=")) return {};
  spec = trim_http_space(spec.substr(6));
  if (spec.find(',') != std::string_view::npos) return {};
  const std::size_t dash = spec.find('-');
  if (dash == std::string_view::npos) return {};
  const std::string_view first_text = trim_http_space(spec.substr(0, dash));
  const std::string_view last_text = trim_http_space(spec.substr(dash + 1));

  // Suffix form: for size 100, "-30" gives first 70 and length 30, and "-300" is clamped to the
  // whole file, first 0 and length 100.
  if (first_text.empty()) {  // the last N bytes
    const std::optional<std::uint64_t> suffix = read_number(last_text);
    if (!suffix) return {};
    if (*suffix == 0 || size == 0) return {RangeAnswer::Unsatisfiable};
    const std::uint64_t length = *suffix < size ? *suffix : size;
    return {RangeAnswer::Partial, size - length, length};
  }
  const std::optional<std::uint64_t> first = read_number(first_text);
  if (!first) return {};
  // last starts at the final byte. Size 0 is kept at 0 so it cannot wrap, and that case is refused
  // below, since any first is >= 0.
  std::uint64_t last = size == 0 ? 0 : size - 1;
  if (!last_text.empty()) {
    const std::optional<std::uint64_t> given = read_number(last_text);
    if (!given || *given < *first) return {};
    if (*given < last) last = *given;
  }
  // This check comes after the bounds are parsed, so "150-160" is Unsatisfiable while "150-100" is
  // already Whole.
  if (*first >= size) return {RangeAnswer::Unsatisfiable};
  return {RangeAnswer::Partial, *first, last - *first + 1};
}

}  // namespace tovalen::webview

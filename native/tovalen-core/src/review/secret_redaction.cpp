#include "review/secret_redaction.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "lib/secret_text.h"
#include "lib/utf8.h"

namespace tovalen {
namespace {

constexpr std::string_view kMask = "***";

// The letter of the two-character escape of a scalar, or 0 when it has none.
char short_escape(char32_t scalar) {
  switch (scalar) {
    case U'"': return '"';
    case U'\\': return '\\';
    case U'/': return '/';
    case U'\b': return 'b';
    case U'\f': return 'f';
    case U'\n': return 'n';
    case U'\r': return 'r';
    case U'\t': return 't';
    default: return 0;
  }
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// True when `text` holds \uXXXX at `at` and XXXX is `unit`.
bool unicode_escape_at(std::string_view text, std::size_t at, char32_t unit) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return false;
  char32_t value = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const int digit = hex_value(text[i]);
    if (digit < 0) return false;
    value = value * 16 + static_cast<char32_t>(digit);
  }
  return value == unit;
}

// Adds to `ends` where each spelling of `scalar` that starts at `at` ends: its UTF-8 bytes,
// its short escape, its \u escape (a surrogate pair beyond the first plane).
void spellings(std::string_view text, std::size_t at, char32_t scalar, std::vector<std::size_t>& ends) {
  std::string plain;
  utf8::append_scalar(plain, scalar);
  if (text.substr(at).starts_with(plain)) ends.push_back(at + plain.size());
  if (at >= text.size() || text[at] != '\\') return;
  if (const char letter = short_escape(scalar); letter != 0 && at + 1 < text.size() && text[at + 1] == letter) {
    ends.push_back(at + 2);
  }
  if (scalar < 0x10000) {
    if (unicode_escape_at(text, at, scalar)) ends.push_back(at + 6);
  } else {
    const char32_t offset = scalar - 0x10000;
    const char32_t high = 0xD800 + (offset >> 10);
    const char32_t low = 0xDC00 + (offset & 0x3FF);
    if (unicode_escape_at(text, at, high) && unicode_escape_at(text, at + 6, low)) ends.push_back(at + 12);
  }
}

// Where the longest spelling of the whole key that starts at `at` ends. A backslash of the key
// may stand for itself or begin an escape, so every way of reading is followed at once.
std::optional<std::size_t> match_at(std::string_view text, std::size_t at, const std::u32string& key) {
  std::vector<std::size_t> positions{at};
  std::vector<std::size_t> next;
  for (char32_t scalar : key) {
    next.clear();
    for (std::size_t p : positions) spellings(text, p, scalar, next);
    if (next.empty()) return std::nullopt;
    std::sort(next.begin(), next.end());
    next.erase(std::unique(next.begin(), next.end()), next.end());
    positions.swap(next);
  }
  return positions.back();
}

std::string mask_spellings(const std::string& text, const std::u32string& key) {
  std::string out;
  std::size_t copied = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::optional<std::size_t> end = match_at(text, at, key);
    if (!end) {
      ++at;
      continue;
    }
    out.append(text, copied, at - copied);
    out += kMask;
    at = copied = *end;
  }
  if (copied == 0) return text;
  out.append(text, copied, std::string::npos);
  return out;
}

std::string mask_bytes(std::string text, std::string_view secret) {
  for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + kMask.size())) {
    text.replace(at, secret.size(), kMask);
  }
  return text;
}

// The key's scalars: the key in another encoding, so they are wiped when done with.
struct KeyScalars {
  std::u32string scalars;
  explicit KeyScalars(std::string_view text) {
    scalars.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) scalars.push_back(utf8::next_scalar(text, pos));
  }
  ~KeyScalars() { wipe(scalars); }
  KeyScalars(const KeyScalars&) = delete;
  KeyScalars& operator=(const KeyScalars&) = delete;
};

}  // namespace

std::string redact_secret(std::string text, std::string_view secret) {
  if (!utf8::is_valid(secret)) return secret.empty() ? text : mask_bytes(std::move(text), secret);
  const std::string_view trimmed = utf8::trim(secret);
  if (trimmed.empty()) return text;
  // The untrimmed form first, so that the white space around the key goes with it.
  if (trimmed.size() != secret.size()) text = mask_spellings(text, KeyScalars(secret).scalars);
  return mask_spellings(text, KeyScalars(trimmed).scalars);
}

void redact_secret_in(json& value, std::string_view secret) {
  std::vector<json*> pending{&value};
  while (!pending.empty()) {
    json& node = *pending.back();
    pending.pop_back();
    if (node.is_string()) {
      std::string& text = node.get_ref<std::string&>();
      text = redact_secret(std::move(text), secret);
    } else if (node.is_structured()) {
      for (json& child : node) pending.push_back(&child);
    }
  }
}

CoreError redact_secret_in(CoreError error, std::string_view secret) {
  error.message = redact_secret(std::move(error.message), secret);
  if (error.details) redact_secret_in(*error.details, secret);
  return error;
}

}  // namespace tovalen

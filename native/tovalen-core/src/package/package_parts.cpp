/*
 * Looks up package entries by name and returns their content as checked UTF-8 text, working only
 * through the PackageParts interface. Name lookups scan entries in directory order, and text reads
 * go through entry_data, whose inflate errors pass to the caller unchanged.
 */
#include "package/package_parts.h"

#include "lib/utf8.h"

namespace tovalen {
namespace {

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only A to Z are folded, so the bytes of a multibyte UTF-8 character must match exactly: "É"
    // and "é" are different names.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<std::size_t> find_part_exactly(const PackageParts& parts, std::string_view name) {
  for (std::size_t i = 0; i < parts.entry_count(); ++i) {
    if (parts.entry_name(i) == name) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> find_named_part(const PackageParts& parts, std::string_view name) {
  // The exact pass runs over every entry first, so an exact match wins even when an earlier entry
  // differs from the name only in case.
  if (auto exact = find_part_exactly(parts, name)) return exact;
  for (std::size_t i = 0; i < parts.entry_count(); ++i) {
    if (equal_ignoring_ascii_case(parts.entry_name(i), name)) return i;
  }
  return std::nullopt;
}

Result<std::string_view> entry_text(PackageParts& parts, std::size_t index) {
  auto data = parts.entry_data(index);
  if (!data) return std::move(data).error();
  if (!utf8::is_valid(*data)) {
    return internal_error("bad_encoding", "部件 " + parts.entry_name(index) + " 不是合法 UTF-8");
  }
  return *data;
}

Result<std::string_view> part_text_view(PackageParts& parts, std::string_view name) {
  const auto index = find_part_exactly(parts, name);
  if (!index) return input_error("missing_ooxml_part", "缺少 OOXML 部件：" + std::string(name));
  return entry_text(parts, *index);
}

}  // namespace tovalen

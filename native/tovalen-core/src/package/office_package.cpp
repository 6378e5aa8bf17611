/*
 * Looks up, reads and replaces parts of a whole in-memory Package by exact name. Each lookup is a
 * linear scan that stops at the first match, so with duplicate names only the earliest entry is
 * ever read or replaced. The text readers build on find_package_entry and add the missing-part and
 * UTF-8 checks.
 */
#include "package/office_package.h"

#include "lib/utf8.h"

namespace tovalen {

const std::string* find_package_entry(const Package& package, std::string_view name) {
  for (const PackageEntry& entry : package) {
    if (entry.name == name) return &entry.data;
  }
  return nullptr;
}

Result<std::string_view> package_part_view(const Package& package, std::string_view name) {
  const std::string* data = find_package_entry(package, name);
  if (data == nullptr) return input_error("missing_ooxml_part", "缺少 OOXML 部件：" + std::string(name));
  if (!utf8::is_valid(*data)) {
    return internal_error("bad_encoding", "部件 " + std::string(name) + " 不是合法 UTF-8");
  }
  return std::string_view(*data);
}

Result<std::string> package_part_text(const Package& package, std::string_view name) {
  auto view = package_part_view(package, name);
  if (!view) return std::move(view).error();
  return std::string(*view);
}

// An entry appended here is always a file, even when its name ends in a slash.
void package_set_entry(Package& package, std::string_view name, std::string data) {
  for (PackageEntry& entry : package) {
    if (entry.name == name) {
      entry.data = std::move(data);
      return;
    }
  }
  package.push_back(PackageEntry{std::string(name), std::move(data), false});
}

}  // namespace tovalen

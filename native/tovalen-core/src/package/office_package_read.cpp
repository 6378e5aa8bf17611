// Reading whole packages: every entry inflated, in order, into a Package.
#include "inspect/input_path.h"
#include "package/inflating_package.h"
#include "package/office_package.h"

namespace tovalen {

// For example, 1,000,000 bytes give 100,000,000 plus 128 MiB. The early return takes sizes of at
// least 21,474,836 bytes (2 GiB / 100), where the ratio alone passes the ceiling, and keeps the
// multiplication from overflowing.
std::uint64_t package_inflation_limit(std::uint64_t package_bytes) {
  if (package_bytes >= kMaxInflatedBytes / kMaxInflationRatio) return kMaxInflatedBytes;
  return std::min(package_bytes * kMaxInflationRatio + kInflationAllowance, kMaxInflatedBytes);
}

Result<Package> read_package_bytes(std::string_view zip_bytes) {
  auto opened = InflatingPackage::open(zip_bytes);
  if (!opened) return std::move(opened).error();
  InflatingPackage& archive = **opened;
  Package package;
  package.reserve(archive.entry_count());
  // The first entry that fails ends the read, and the entries gathered so far are dropped.
  for (std::size_t i = 0; i < archive.entry_count(); ++i) {
    auto data = archive.take_entry_data(i);
    if (!data) return std::move(data).error();
    package.push_back(PackageEntry{archive.entry_name(i), std::move(*data), archive.entry_is_dir(i)});
  }
  return package;
}

Result<Package> read_package_entries(const std::string& path) {
  std::string bytes;
  TOVALEN_TRY(read_input_file(path, bytes));
  return read_package_bytes(bytes);
}

}  // namespace tovalen

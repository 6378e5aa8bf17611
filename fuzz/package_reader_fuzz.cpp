// Package bytes as inspection reads them from disk: any bytes give a package or an error, and
// every entry read can be found again by its name.
#include "fuzz_support.h"
#include "package/office_package.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovalen;
  auto package = read_package_bytes(fuzz::as_text(data, size));
  if (!package) return 0;
  for (const PackageEntry& entry : *package) {
    const std::string* found = find_package_entry(*package, entry.name);
    FUZZ_CHECK(found != nullptr);
    if (entry.is_dir) FUZZ_CHECK(entry.data.empty());
    (void)package_part_text(*package, entry.name);
  }
  return 0;
}

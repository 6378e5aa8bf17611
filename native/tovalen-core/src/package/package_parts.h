// Read access to the parts of an Office package, whether its entries are all held in memory
// (Package, as the writers need them) or inflated one by one as a snapshot asks for them
// (InflatingPackage), so that one reader of workbook relationships or slides serves both.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "lib/result.h"
#include "package/office_package.h"

namespace tovalen {

class PackageParts {
 public:
  virtual ~PackageParts() = default;

  // Entries in central-directory order, directories included.
  virtual std::size_t entry_count() const = 0;
  virtual const std::string& entry_name(std::size_t index) const = 0;
  virtual bool entry_is_dir(std::size_t index) const = 0;
  // The entry's whole uncompressed content, valid while the object lives (and, for a held
  // package, while the package is not changed). Inflating may fail: io_error (a damaged or
  // corrupted entry), package_too_large.
  virtual Result<std::string_view> entry_data(std::size_t index) = 0;
};

// The first entry whose name equals `name` byte for byte (the part names the design fixes,
// such as word/document.xml, are matched exactly).
std::optional<std::size_t> find_part_exactly(const PackageParts& parts, std::string_view name);

// The entry that holds the part a relationship names: the first whose name equals `name`
// byte for byte, else the first equal to it ignoring ASCII case (package part names are
// compared that way, so a relationship to worksheets/Sheet1.xml finds worksheets/sheet1.xml).
std::optional<std::size_t> find_named_part(const PackageParts& parts, std::string_view name);

// The entry's data as strict UTF-8 text (a BOM stays): bad_encoding naming the entry, and the
// errors of inflating it.
Result<std::string_view> entry_text(PackageParts& parts, std::size_t index);

// The part named exactly `name` as text: missing_ooxml_part when there is none, else as
// entry_text.
Result<std::string_view> part_text_view(PackageParts& parts, std::string_view name);

// A package already held whole, seen through PackageParts. The package must outlive it.
class HeldPackage final : public PackageParts {
 public:
  explicit HeldPackage(const Package& package) : package_(package) {}
  std::size_t entry_count() const override { return package_.size(); }
  const std::string& entry_name(std::size_t index) const override { return package_[index].name; }
  bool entry_is_dir(std::size_t index) const override { return package_[index].is_dir; }
  Result<std::string_view> entry_data(std::size_t index) override { return std::string_view(package_[index].data); }

 private:
  const Package& package_;
};

}  // namespace tovalen

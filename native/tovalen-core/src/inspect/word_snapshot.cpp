#include "inspect/word_snapshot.h"

#include "inspect/snapshot_budget.h"
#include "package/inflating_package.h"
#include "xml/xml_text_passes.h"

namespace tovalen {
namespace {

constexpr std::string_view kDocumentPart = "word/document.xml";
constexpr std::string_view kMediaFolder = "word/media/";

// Stored media files. A folder entry for word/media/ itself is no image, so directories are
// not counted; every file is counted once however often the document shows it.
// Counted by name: the media themselves are never inflated.
std::uint64_t count_media_files(const PackageParts& package) {
  std::uint64_t count = 0;
  for (std::size_t i = 0; i < package.entry_count(); ++i) {
    if (!package.entry_is_dir(i) && package.entry_name(i).starts_with(kMediaFolder)) ++count;
  }
  return count;
}

// The paragraph texts of the main part, with tables, tracked changes and images counted. Only
// the main part is inflated, and the package is dropped before the units are made.
Result<std::vector<std::string>> read_body(std::string_view zip_bytes, ElementTally& tally, std::uint64_t& images,
                                           MemoryBudget& budget) {
  auto package = InflatingPackage::open(zip_bytes);
  if (!package) return std::move(package).error();
  auto xml = part_text_view(**package, kDocumentPart);
  if (!xml) return std::move(xml).error();
  images = count_media_files(**package);
  // One walk over the part: paragraph texts, and the tables and tracked changes counted.
  return collect_element_texts(*xml, "p", EmptyTargets::Drop, &tally, &budget);
}

}  // namespace

Result<BuiltUnits> build_word_snapshot(const BuildInput& input) {
  ElementTally tally({"tbl", "ins", "del"});
  std::uint64_t images = 0;
  auto texts = read_body(input.bytes, tally, images, input.budget);
  if (!texts) return std::move(texts).error();

  BuiltUnits built;
  built.units.reserve(texts->size());
  for (std::size_t i = 0; i < texts->size(); ++i) {
    const std::string n = std::to_string(i + 1);
    Unit unit = make_unit("paragraph:" + n, "段落 " + n, std::move((*texts)[i]));
    TOVALEN_TRY(charge_unit_record(input.budget, unit));
    built.units.push_back(std::move(unit));
  }
  built.summary = json{{"paragraphs", built.units.size()},
                       {"tables", tally.count("tbl")},
                       {"images", images},
                       {"trackedInsertions", tally.count("ins")},
                       {"trackedDeletions", tally.count("del")}};
  return built;
}

}  // namespace tovalen

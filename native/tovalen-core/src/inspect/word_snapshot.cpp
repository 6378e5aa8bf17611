#include "inspect/word_snapshot.h"

#include "package/office_package.h"
#include "xml/xml_text_passes.h"

namespace tovalen {
namespace {

constexpr std::string_view kDocumentPart = "word/document.xml";
constexpr std::string_view kMediaFolder = "word/media/";

// Stored media files. A folder entry for word/media/ itself is no image, so directories are
// not counted; every file is counted once however often the document shows it.
std::uint64_t count_media_files(const Package& package) {
  std::uint64_t count = 0;
  for (const PackageEntry& entry : package) {
    if (!entry.is_dir && entry.name.starts_with(kMediaFolder)) ++count;
  }
  return count;
}

}  // namespace

Result<BuiltUnits> build_word_snapshot(const BuildInput& input) {
  auto package = read_package_bytes(input.bytes);
  if (!package) return std::move(package).error();
  auto xml = package_part_text(*package, kDocumentPart);
  if (!xml) return std::move(xml).error();

  auto texts = collect_element_texts(*xml, "p");
  if (!texts) return std::move(texts).error();
  auto tables = count_xml_elements(*xml, "tbl");
  if (!tables) return std::move(tables).error();
  auto insertions = count_xml_elements(*xml, "ins");
  if (!insertions) return std::move(insertions).error();
  auto deletions = count_xml_elements(*xml, "del");
  if (!deletions) return std::move(deletions).error();

  BuiltUnits built;
  built.units.reserve(texts->size());
  for (std::size_t i = 0; i < texts->size(); ++i) {
    const std::string n = std::to_string(i + 1);
    built.units.push_back(make_unit("paragraph:" + n, "段落 " + n, std::move((*texts)[i])));
  }
  built.summary = json{{"paragraphs", built.units.size()},
                       {"tables", *tables},
                       {"images", count_media_files(*package)},
                       {"trackedInsertions", *insertions},
                       {"trackedDeletions", *deletions}};
  return built;
}

}  // namespace tovalen

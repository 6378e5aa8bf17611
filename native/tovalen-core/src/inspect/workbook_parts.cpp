#include "inspect/workbook_parts.h"

#include <unordered_map>

#include "xml/xml_attributes.h"
#include "xml/xml_name.h"
#include "xml/xml_scanner.h"
#include "xml/xml_unescape.h"

namespace tovalen {
namespace {

constexpr std::string_view kPackageRelationships = "_rels/.rels";
constexpr std::string_view kDefaultWorkbook = "xl/workbook.xml";
constexpr std::string_view kDefaultSharedStrings = "xl/sharedStrings.xml";
// Relationship types by their last segment, which the transitional and the strict namespaces
// share ("…/relationships/officeDocument").
constexpr std::string_view kOfficeDocumentType = "/officeDocument";
constexpr std::string_view kSharedStringsType = "/sharedStrings";

struct SheetElement {
  std::string name;
  std::optional<std::string> relationship_id;
};

// The relationship id of a sheet element: its prefixed attribute named "id" (r:id, whatever
// prefix the workbook bound to the relationships namespace), decoded.
Result<std::optional<std::string>> relationship_id(const XmlEvent& tag) {
  XmlAttributeReader reader(tag);
  while (true) {
    auto attribute = reader.next();
    if (!attribute) return std::move(attribute).error();
    if (!attribute->has_value()) return std::optional<std::string>{};
    const std::string_view key = (*attribute)->key;
    if (key.find(':') == std::string_view::npos || key.starts_with("xmlns:") || xml_local_name(key) != "id") continue;
    auto value = unescape_xml((*attribute)->raw_value);
    if (!value) return std::move(value).error();
    return std::optional<std::string>(std::move(*value));
  }
}

// Sheet elements in order; the relationship ids are read only when there are relationships.
Result<std::vector<SheetElement>> read_sheet_elements(std::string_view workbook_xml, bool with_ids) {
  std::vector<SheetElement> sheets;
  XmlScanner scanner(workbook_xml);
  while (true) {
    auto event = scanner.next();
    if (!event) return std::move(event).error();
    if (event->kind == XmlEventKind::EndOfInput) return sheets;
    if (!event->opens() || xml_local_name(event->name) != "sheet") continue;
    auto name = xml_attribute_value(*event, "name");
    if (!name) return std::move(name).error();
    SheetElement sheet;
    sheet.name = name->has_value() ? std::move(**name) : "Sheet " + std::to_string(sheets.size() + 1);
    if (with_ids) {
      auto id = relationship_id(*event);
      if (!id) return std::move(id).error();
      sheet.relationship_id = std::move(*id);
    }
    sheets.push_back(std::move(sheet));
  }
}

struct Relationship {
  std::string target;
  std::string type;
  bool external = false;
};

// The Relationship elements of a relationships part in order, with an index by id (the first
// of a repeated id counts).
struct Relationships {
  std::vector<Relationship> all;
  std::unordered_map<std::string, std::size_t> by_id;

  // The first relationship whose type ends with `type_suffix`, none without one.
  const Relationship* of_type(std::string_view type_suffix) const {
    for (const Relationship& r : all) {
      if (r.type.ends_with(type_suffix)) return &r;
    }
    return nullptr;
  }
};

Result<Relationships> read_relationships(std::string_view rels_xml) {
  Relationships relationships;
  XmlScanner scanner(rels_xml);
  while (true) {
    auto event = scanner.next();
    if (!event) return std::move(event).error();
    if (event->kind == XmlEventKind::EndOfInput) return relationships;
    if (!event->opens() || xml_local_name(event->name) != "Relationship") continue;
    auto id = xml_attribute_value(*event, "Id");
    if (!id) return std::move(id).error();
    auto target = xml_attribute_value(*event, "Target");
    if (!target) return std::move(target).error();
    auto type = xml_attribute_value(*event, "Type");
    if (!type) return std::move(type).error();
    auto mode = xml_attribute_value(*event, "TargetMode");
    if (!mode) return std::move(mode).error();
    if (!id->has_value() || !target->has_value()) continue;
    relationships.by_id.try_emplace(std::move(**id), relationships.all.size());
    relationships.all.push_back(Relationship{std::move(**target), type->value_or(""), *mode == "External"});
  }
}

// The relationships of `source_part` (the package's own for ""), none when the package holds
// no relationships part for it.
Result<std::optional<Relationships>> relationships_of(PackageParts& package, std::string_view source_part) {
  std::string rels_part;
  if (source_part.empty()) {
    rels_part = kPackageRelationships;
  } else {
    const std::size_t slash = source_part.rfind('/');
    const std::string_view folder = slash == std::string_view::npos ? std::string_view() : source_part.substr(0, slash + 1);
    const std::string_view file = slash == std::string_view::npos ? source_part : source_part.substr(slash + 1);
    rels_part = std::string(folder) + "_rels/" + std::string(file) + ".rels";
  }
  const auto index = find_named_part(package, rels_part);
  if (!index) return std::optional<Relationships>{};
  auto xml = entry_text(package, *index);
  if (!xml) return std::move(xml).error();
  auto read = read_relationships(*xml);
  if (!read) return std::move(read).error();
  return std::optional<Relationships>(std::move(*read));
}

// The stored name of the entry holding the part `relationship` of `source_part` names; none
// when it names nothing the package holds.
std::optional<std::string> held_target(const PackageParts& package, std::string_view source_part,
                                       const Relationship* relationship) {
  if (relationship == nullptr || relationship->external) return std::nullopt;
  const auto part = relationship_target_part(source_part, relationship->target);
  if (!part) return std::nullopt;
  const auto index = find_named_part(package, *part);
  if (!index) return std::nullopt;
  return package.entry_name(*index);
}

std::optional<std::string> held_part(const PackageParts& package, std::string_view name) {
  const auto index = find_named_part(package, name);
  if (!index) return std::nullopt;
  return package.entry_name(*index);
}

}  // namespace

std::optional<std::string> relationship_target_part(std::string_view source_part, std::string_view target) {
  std::vector<std::string_view> segments;
  if (target.starts_with('/')) {
    target.remove_prefix(1);
  } else {
    // The folder of the source part, one segment per folder.
    const std::size_t last_slash = source_part.rfind('/');
    std::string_view folder = last_slash == std::string_view::npos ? std::string_view() : source_part.substr(0, last_slash);
    while (!folder.empty()) {
      const std::size_t slash = folder.find('/');
      segments.push_back(folder.substr(0, slash));
      if (slash == std::string_view::npos) break;
      folder.remove_prefix(slash + 1);
    }
  }
  while (true) {
    const std::size_t slash = target.find('/');
    const std::string_view segment = target.substr(0, slash);
    if (segment == "..") {
      if (segments.empty()) return std::nullopt;
      segments.pop_back();
    } else if (segment != ".") {
      segments.push_back(segment);
    }
    if (slash == std::string_view::npos) break;
    target.remove_prefix(slash + 1);
  }
  std::string part;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) part += '/';
    part += segments[i];
  }
  return part;
}

Result<WorkbookParts> read_workbook_parts(PackageParts& package) {
  WorkbookParts parts;
  auto package_rels = relationships_of(package, "");
  if (!package_rels) return std::move(package_rels).error();
  const Relationship* office_document = *package_rels ? (*package_rels)->of_type(kOfficeDocumentType) : nullptr;
  parts.workbook = held_target(package, "", office_document).value_or(std::string(kDefaultWorkbook));

  const auto workbook_index = find_part_exactly(package, parts.workbook);
  if (!workbook_index) return input_error("missing_ooxml_part", "缺少 OOXML 部件：" + parts.workbook);
  // The workbook stays inflated in the package, so this view outlives the reads below.
  auto workbook = entry_text(package, *workbook_index);
  if (!workbook) return std::move(workbook).error();
  auto rels = relationships_of(package, parts.workbook);
  if (!rels) return std::move(rels).error();
  auto elements = read_sheet_elements(*workbook, rels->has_value());
  if (!elements) return std::move(elements).error();

  parts.sheets.reserve(elements->size());
  for (std::size_t i = 0; i < elements->size(); ++i) {
    SheetElement& element = (*elements)[i];
    WorkbookSheet sheet{std::move(element.name), std::nullopt, element.relationship_id.value_or("")};
    // Where the workbook says nothing of the sheet's part (no relationships at all, or none
    // asked for by this sheet), the part is the one numbered by the sheet's position.
    if (!rels->has_value() || !element.relationship_id) {
      const std::string by_position = "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml";
      sheet.part = held_part(package, by_position).value_or(by_position);
    } else {
      const Relationships& listed = **rels;
      if (const auto found = listed.by_id.find(*element.relationship_id); found != listed.by_id.end()) {
        const Relationship& relationship = listed.all[found->second];
        if (!relationship.external) sheet.part = relationship_target_part(parts.workbook, relationship.target);
        if (sheet.part) sheet.part = held_part(package, *sheet.part).value_or(*sheet.part);
        sheet.reference = relationship.target;
      }
    }
    if (sheet.part) sheet.reference = *sheet.part;
    parts.sheets.push_back(std::move(sheet));
  }

  const Relationship* table = *rels ? (*rels)->of_type(kSharedStringsType) : nullptr;
  parts.shared_strings = held_target(package, parts.workbook, table);
  if (!parts.shared_strings) parts.shared_strings = held_part(package, kDefaultSharedStrings);
  return parts;
}

}  // namespace tovalen

/*
 * Lists a workbook's sheets using fixed part names. It scans xl/workbook.xml for sheet elements in
 * document order. When xl/_rels/workbook.xml.rels exists, it maps each sheet's prefixed id through
 * that part to a target, resolved from the xl folder by workbook_target_part. Without that part,
 * the k-th sheet is taken to be xl/worksheets/sheet{k}.xml. Errors from reading, scanning or
 * decoding any part are returned unchanged.
 */
#include "inspect/workbook_sheets.h"

#include <unordered_map>

#include "xml/xml_attributes.h"
#include "xml/xml_name.h"
#include "xml/xml_scanner.h"
#include "xml/xml_unescape.h"

namespace tovalen {
namespace {

constexpr std::string_view kWorkbookPart = "xl/workbook.xml";
constexpr std::string_view kWorkbookRelsPart = "xl/_rels/workbook.xml.rels";
// The folder of the workbook part: relative targets start from there.
constexpr std::string_view kWorkbookFolder = "xl";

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
    // The reader yields an empty optional once the attributes run out, so a tag with no prefixed
    // id gives none.
    if (!attribute->has_value()) return std::optional<std::string>{};
    const std::string_view key = (*attribute)->key;
    // Skips unprefixed keys and xmlns: declarations, whose local name can also be id, such as
    // xmlns:id. The first remaining key whose local name is id is returned.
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
    // A sheet without a name gets "Sheet N", where N is its 1-based position; for example, the
    // second element becomes "Sheet 2".
    sheet.name = name->has_value() ? std::move(**name) : "Sheet " + std::to_string(sheets.size() + 1);
    if (with_ids) {
      auto id = relationship_id(*event);
      if (!id) return std::move(id).error();
      sheet.relationship_id = std::move(*id);
    }
    sheets.push_back(std::move(sheet));
  }
}

// target is kept as written for messages; external comes from TargetMode="External".
struct Relationship {
  std::string target;
  bool external = false;
};

// Id to target of every Relationship element; the first of a repeated id counts.
Result<std::unordered_map<std::string, Relationship>> read_relationships(std::string_view rels_xml) {
  std::unordered_map<std::string, Relationship> relationships;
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
    auto mode = xml_attribute_value(*event, "TargetMode");
    if (!mode) return std::move(mode).error();
    // An element lacking Id or Target is skipped. Malformed values in any of the three attributes
    // still fail the read first.
    if (!id->has_value() || !target->has_value()) continue;
    // try_emplace leaves an existing entry in place, so the first element with a repeated id wins.
    relationships.try_emplace(std::move(**id), Relationship{std::move(**target), *mode == "External"});
  }
}

}  // namespace

// A relative target starts from [xl], and a leading "/" starts from the root. For example,
// "../sheet.xml" pops xl and gives "sheet.xml".
std::optional<std::string> workbook_target_part(std::string_view target) {
  std::vector<std::string_view> segments;
  if (target.starts_with('/')) {
    target.remove_prefix(1);
  } else {
    segments.push_back(kWorkbookFolder);
  }
  while (true) {
    const std::size_t slash = target.find('/');
    const std::string_view segment = target.substr(0, slash);
    if (segment == "..") {
      // A ".." with nothing left to pop means the target climbs above the root. It yields none
      // instead of a part.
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

Result<std::vector<WorkbookSheet>> read_workbook_sheets(const Package& package) {
  auto workbook = package_part_view(package, kWorkbookPart);
  if (!workbook) return std::move(workbook).error();
  // Whether this entry exists decides two things: whether ids are read at all, and whether sheets
  // are placed by position.
  const bool has_relationships = find_package_entry(package, kWorkbookRelsPart) != nullptr;
  auto elements = read_sheet_elements(*workbook, has_relationships);
  if (!elements) return std::move(elements).error();

  std::unordered_map<std::string, Relationship> relationships;
  if (has_relationships) {
    auto rels = package_part_view(package, kWorkbookRelsPart);
    if (!rels) return std::move(rels).error();
    auto read = read_relationships(*rels);
    if (!read) return std::move(read).error();
    relationships = std::move(*read);
  }

  std::vector<WorkbookSheet> sheets;
  sheets.reserve(elements->size());
  for (std::size_t i = 0; i < elements->size(); ++i) {
    SheetElement& element = (*elements)[i];
    WorkbookSheet sheet{std::move(element.name), std::nullopt, element.relationship_id.value_or("")};
    // Without relationships, every sheet is placed by position, whatever ids it has.
    if (!has_relationships) {
      sheet.part = "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml";
    } else if (element.relationship_id) {
      // An id with no relationship leaves no part, and the reference stays the id.
      if (const auto found = relationships.find(*element.relationship_id); found != relationships.end()) {
        // An external target leaves no part, and the reference becomes the raw target.
        if (!found->second.external) sheet.part = workbook_target_part(found->second.target);
        sheet.reference = found->second.target;
      }
    }
    // Once a part has been resolved, it replaces the id or target in the reference.
    if (sheet.part) sheet.reference = *sheet.part;
    sheets.push_back(std::move(sheet));
  }
  return sheets;
}

}  // namespace tovalen

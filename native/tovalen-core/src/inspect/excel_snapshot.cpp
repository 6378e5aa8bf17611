#include "inspect/excel_snapshot.h"

#include <cstdint>
#include <optional>

#include "inspect/snapshot_budget.h"
#include "inspect/workbook_sheets.h"
#include "lib/decimal.h"
#include "lib/utf8.h"
#include "package/office_package.h"
#include "xml/xml_attributes.h"
#include "xml/xml_name.h"
#include "xml/xml_scanner.h"
#include "xml/xml_text_passes.h"
#include "xml/xml_unescape.h"

namespace tovalen {
namespace {

constexpr std::string_view kSharedStringsPart = "xl/sharedStrings.xml";
constexpr std::string_view kFormulaOpen = " [公式:";

// Every si element yields one entry, empty ones included, so that a cell's index counts each
// element before it. A workbook without the part has no shared strings.
Result<std::vector<std::string>> read_shared_strings(const Package& package, MemoryBudget& budget) {
  if (find_package_entry(package, kSharedStringsPart) == nullptr) return std::vector<std::string>{};
  auto xml = package_part_view(package, kSharedStringsPart);
  if (!xml) return std::move(xml).error();
  return collect_element_texts(*xml, "si", EmptyTargets::Keep, nullptr, &budget);
}

enum class CellTarget : std::uint8_t { None, Value, Formula, Inline };

// The walk over one sheet part: which element's text is being gathered, and the open cell.
struct CellWalk {
  CellWalk(const std::vector<std::string>& table, MemoryBudget* lines_budget) : shared(table), budget(lines_budget) {}

  const std::vector<std::string>& shared;
  MemoryBudget* budget;
  std::string lines;
  bool in_cell = false;
  CellTarget target = CellTarget::None;
  std::string ref, type, value, formula, inline_text, scratch;

  std::string* target_buffer() {
    switch (target) {
      case CellTarget::Value: return &value;
      case CellTarget::Formula: return &formula;
      case CellTarget::Inline: return &inline_text;
      case CellTarget::None: break;
    }
    scratch.clear();
    return &scratch;  // decoded all the same, so that a bad reference anywhere fails the sheet
  }

  Status open_cell(const XmlEvent& tag) {
    auto r = xml_attribute_value(tag, "r");
    if (!r) return std::move(r).error();
    auto t = xml_attribute_value(tag, "t");
    if (!t) return std::move(t).error();
    ref = r->value_or("?");
    type = t->value_or("");
    value.clear();
    formula.clear();
    inline_text.clear();
    in_cell = true;
    return ok_status();
  }

  const std::string& shown_value() const {
    if (type == "s") {
      const auto index = parse_unsigned_decimal(utf8::trim(value));
      if (index && *index < shared.size()) return shared[*index];
      return value;
    }
    if (type == "inlineStr") return inline_text;
    return value;
  }

  Status close_cell() {
    const std::string& shown = shown_value();
    if (!shown.empty() || !formula.empty()) {
      // A shared string is stored once but shown in every cell that names it: the lines, not
      // the part, are what can grow far beyond the file.
      const std::size_t line_bytes = 1 + ref.size() + 1 + shown.size() +
                                     (formula.empty() ? 0 : kFormulaOpen.size() + formula.size() + 1);
      if (budget != nullptr) TOVALEN_TRY(budget->charge(line_bytes));
      if (!lines.empty()) lines.push_back('\n');
      lines.append(ref).append("=").append(shown);
      if (!formula.empty()) lines.append(kFormulaOpen).append(formula).append("]");
    }
    in_cell = false;
    return ok_status();
  }
};

CellTarget target_named(std::string_view local) {
  if (local == "v") return CellTarget::Value;
  if (local == "f") return CellTarget::Formula;
  if (local == "t") return CellTarget::Inline;
  return CellTarget::None;
}

}  // namespace

Result<std::string> sheet_cell_lines(std::string_view sheet_xml, const std::vector<std::string>& shared_strings,
                                     MemoryBudget* budget) {
  CellWalk walk(shared_strings, budget);
  XmlScanner scanner(sheet_xml);
  while (true) {
    auto event = scanner.next();
    if (!event) return std::move(event).error();
    switch (event->kind) {
      case XmlEventKind::StartTag:
      case XmlEventKind::EmptyTag: {
        const std::string_view local = xml_local_name(event->name);
        if (local == "c") {
          TOVALEN_TRY(walk.open_cell(*event));
        } else if (walk.in_cell && target_named(local) != CellTarget::None) {
          walk.target = target_named(local);
        }
        break;
      }
      case XmlEventKind::EndTag: {
        const std::string_view local = xml_local_name(event->name);
        if (local == "c") {
          TOVALEN_TRY(walk.close_cell());
        } else if (target_named(local) != CellTarget::None) {
          walk.target = CellTarget::None;
        }
        break;
      }
      case XmlEventKind::Text:
        TOVALEN_TRY(append_unescaped(*walk.target_buffer(), event->content));
        break;
      case XmlEventKind::EndOfInput:
        return std::move(walk.lines);
      default:
        break;
    }
  }
}

Result<BuiltUnits> build_excel_snapshot(const BuildInput& input) {
  auto package = read_package_bytes(input.bytes);
  if (!package) return std::move(package).error();
  auto shared = read_shared_strings(*package, input.budget);
  if (!shared) return std::move(shared).error();
  auto sheets = read_workbook_sheets(*package);
  if (!sheets) return std::move(sheets).error();
  for (const WorkbookSheet& sheet : *sheets) TOVALEN_TRY(input.budget.charge_text(sheet.name));

  BuiltUnits built;
  built.units.reserve(sheets->size());
  for (std::size_t i = 0; i < sheets->size(); ++i) {
    const WorkbookSheet& sheet = (*sheets)[i];
    std::string id = "sheet:" + std::to_string(i + 1);
    std::string label = "工作表 " + sheet.name;
    if (!sheet.part || find_package_entry(*package, *sheet.part) == nullptr) {
      Unit unit = make_unit_borrowed(std::move(id), std::move(label), "");
      unit.note = "未找到工作表 XML：" + sheet.reference;
      TOVALEN_TRY(charge_unit_record(input.budget, unit));
      built.units.push_back(std::move(unit));
      continue;
    }
    auto xml = package_part_view(*package, *sheet.part);
    if (!xml) return std::move(xml).error();
    auto lines = sheet_cell_lines(*xml, *shared, &input.budget);
    if (!lines) return std::move(lines).error();
    Unit unit = make_unit(std::move(id), std::move(label), std::move(*lines));
    TOVALEN_TRY(charge_unit_record(input.budget, unit));
    built.units.push_back(std::move(unit));
  }
  built.summary = json{{"sheets", built.units.size()}};
  return built;
}

}  // namespace tovalen

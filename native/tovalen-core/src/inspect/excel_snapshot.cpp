#include "inspect/excel_snapshot.h"

#include <cstdint>
#include <optional>

#include "inspect/shared_strings.h"
#include "inspect/sheet_cells.h"
#include "inspect/snapshot_budget.h"
#include "inspect/workbook_parts.h"
#include "lib/decimal.h"
#include "lib/utf8.h"
#include "package/inflating_package.h"

namespace tovalen {
namespace {

constexpr std::string_view kFormulaOpen = " [公式:";

// The table in the shared-texts part at `index` (none: a workbook without one has no shared
// strings), its texts seen in the part's markup where they stand there as they are: the part
// must stay inflated while the table is used.
Result<SharedStringViews> shared_strings_of(PackageParts& package, std::optional<std::size_t> index,
                                            MemoryBudget& budget) {
  if (!index) return SharedStringViews{};
  auto xml = entry_text(package, *index);
  if (!xml) return std::move(xml).error();
  return read_shared_string_views(*xml, &budget);
}

// The bytes of one cell's line (without the line feed before it), or 0 for a cell that gives none.
std::size_t line_bytes(const SheetCell& cell, std::string_view shown) {
  if (shown.empty() && cell.formula.empty()) return 0;
  const std::size_t ref = cell.ref ? cell.ref->size() : 1;
  return ref + 1 + shown.size() + (cell.formula.empty() ? 0 : kFormulaOpen.size() + cell.formula.size() + 1);
}

// The value a cell shows: a shared string by its index (trimmed), an inline string's runs, or
// the stored value as it stands.
std::string_view shown_value(const SheetCell& cell, const std::vector<std::string_view>& shared) {
  if (cell.type == "s") {
    const auto index = parse_unsigned_decimal(utf8::trim(cell.value));
    if (index && *index < shared.size()) return utf8::trim(shared[*index]);
    return cell.value;
  }
  if (cell.type == "inlineStr") return cell.inline_text;
  return cell.value;
}

}  // namespace

Result<std::string> sheet_cell_lines(std::string_view sheet_xml, const std::vector<std::string_view>& shared_strings,
                                     MemoryBudget* budget) {
  // A shared string is stored once but shown in every cell that names it: the lines, not the
  // part, are what can grow far beyond the file. A first walk charges each line and sums their
  // bytes, so that the text is made once at its size: grown step by step, a sheet of 64 MB of
  // shared texts allocated and copied about twice that on its way.
  std::size_t total = 0;
  auto measured = for_each_sheet_cell(sheet_xml, [&](const SheetCell& cell) -> Status {
    const std::size_t bytes = line_bytes(cell, shown_value(cell, shared_strings));
    if (bytes == 0) return ok_status();
    if (budget != nullptr) TOVALEN_TRY(budget->charge(1 + bytes));
    total += (total == 0 ? 0 : 1) + bytes;
    return ok_status();
  });
  if (!measured) return std::move(measured).error();
  std::string lines;
  lines.reserve(total);
  auto walked = for_each_sheet_cell(sheet_xml, [&](const SheetCell& cell) -> Status {
    const std::string_view shown = shown_value(cell, shared_strings);
    if (line_bytes(cell, shown) == 0) return ok_status();
    const std::string_view ref = cell.ref ? std::string_view(*cell.ref) : std::string_view("?");
    if (!lines.empty()) lines.push_back('\n');
    lines.append(ref).append("=").append(shown);
    if (!cell.formula.empty()) lines.append(kFormulaOpen).append(cell.formula).append("]");
    return ok_status();
  });
  if (!walked) return std::move(walked).error();
  return lines;
}

Result<BuiltUnits> build_excel_snapshot(const BuildInput& input) {
  auto package = InflatingPackage::open(input.bytes);
  if (!package) return std::move(package).error();
  InflatingPackage& parts = **package;
  auto workbook = read_workbook_parts(parts);
  if (!workbook) return std::move(workbook).error();
  const std::optional<std::size_t> shared_part =
      workbook->shared_strings ? find_part_exactly(parts, *workbook->shared_strings) : std::nullopt;
  auto shared = shared_strings_of(parts, shared_part, input.budget);
  if (!shared) return std::move(shared).error();
  for (const WorkbookSheet& sheet : workbook->sheets) TOVALEN_TRY(input.budget.charge_text(sheet.name));

  BuiltUnits built;
  built.units.reserve(workbook->sheets.size());
  for (std::size_t i = 0; i < workbook->sheets.size(); ++i) {
    const WorkbookSheet& sheet = workbook->sheets[i];
    std::string id = "sheet:" + std::to_string(i + 1);
    std::string label = "工作表 " + sheet.name;
    const auto index = sheet.part ? find_part_exactly(parts, *sheet.part) : std::nullopt;
    if (!index) {
      Unit unit = make_unit_borrowed(std::move(id), std::move(label), "");
      unit.note = "未找到工作表 XML：" + sheet.reference;
      TOVALEN_TRY(charge_unit_record(input.budget, unit));
      built.units.push_back(std::move(unit));
      continue;
    }
    auto xml = entry_text(parts, *index);
    if (!xml) return std::move(xml).error();
    auto lines = sheet_cell_lines(*xml, shared->texts, &input.budget);
    if (!lines) return std::move(lines).error();
    // The table's texts are seen in the shared-texts part, which a sheet may name as its own.
    if (index != shared_part) parts.release(*index);
    Unit unit = make_unit(std::move(id), std::move(label), std::move(*lines));
    TOVALEN_TRY(charge_unit_record(input.budget, unit));
    built.units.push_back(std::move(unit));
  }
  if (shared_part) parts.release(*shared_part);
  built.summary = json{{"sheets", built.units.size()}};
  return built;
}

}  // namespace tovalen

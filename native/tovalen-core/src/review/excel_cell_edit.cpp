/*
 * Replaces a span of one spreadsheet cell's text with a suggestion and writes the cell back as an
 * inline string. cell_span_in_unit turns an issue's offsets in the unit text into offsets inside
 * the value on the line that begins with the cell reference and "=". ExcelCellEditor::apply then
 * finds that cell in the sheet XML and refuses formula cells and cells inside array-formula or
 * data-table areas. It reads the stored text, from the shared-string table when the cell points
 * there, checks the original at the offsets and replaces it. The editor keeps the shared strings,
 * each part's computed areas and each edited cell's leading white space between calls.
 */
#include "review/excel_cell_edit.h"

#include <algorithm>
#include <cstdint>

#include "xml/xml_chars.h"
#include "inspect/shared_strings.h"
#include "inspect/sheet_cells.h"
#include "lib/decimal.h"
#include "lib/utf8.h"
#include "review/office_text_rewrite.h"
#include "track/escape_xml.h"
#include "xml/xml_attributes.h"
#include "xml/xml_name.h"
#include "xml/xml_scanner.h"
#include "xml/xml_unescape.h"

namespace tovalen {
namespace {

CoreError line_mismatch(std::string_view cell) {
  return input_error("ai_location_invalid", "Excel 定位 " + std::string(cell) + " 与原文所在行不一致");
}


// What a cell element holds, read as the sheet's snapshot reads it.
Result<SheetCell> read_cell(std::string_view element) {
  // Only the first cell the walk reports is kept; an element that yields none reads as an empty
  // SheetCell.
  std::optional<SheetCell> read;
  auto walked = for_each_sheet_cell(element, [&](const SheetCell& cell) -> Status {
    if (!read) read = cell;
    return ok_status();
  });
  if (!walked) return std::move(walked).error();
  if (!read) return SheetCell{};
  return std::move(*read);
}

// The start tag of the cell, turned into that of an inline-string cell: an existing t
// attribute is taken out whatever its quotes and spacing, so the tag never carries two.
Result<std::string> inline_string_start_tag(const XmlEvent& start) {
  std::string tag(start.raw);
  XmlAttributeReader reader(start);
  while (true) {
    auto attribute = reader.next();
    if (!attribute) return std::move(attribute).error();
    if (!attribute->has_value()) break;
    if ((*attribute)->key != "t") continue;
    // begin is the attribute's offset within the tag; the white space before it is removed too, so
    // no double space is left.
    std::size_t begin = static_cast<std::size_t>((*attribute)->key.data() - start.raw.data());
    while (begin > 0 && is_xml_space(tag[begin - 1])) --begin;
    const std::string_view value = (*attribute)->raw_value;
    // The +1 steps past the closing quote after the raw value. For <c r="B2" t="s"> the erase
    // leaves <c r="B2">, and the lines below make it <c r="B2" t="inlineStr">.
    const std::size_t end = static_cast<std::size_t>(value.data() + value.size() - start.raw.data()) + 1;
    tag.erase(begin, end - begin);
    break;
  }
  while (!tag.empty() && tag.back() == '>') tag.pop_back();
  tag += " t=\"inlineStr\">";
  return tag;
}

// "B12" as column 2, row 12: capital letters, then digits naming a row above 0. None for
// anything else, and for numbers past 64 bits (no sheet holds such a cell).
std::optional<CellPoint> parse_cell_point(std::string_view ref) {
  CellPoint point;
  std::size_t i = 0;
  // Letters count in base 26 with A as 1, so "AB" is 1×26+2 = 28; the overflow test refuses before
  // the multiplication could wrap.
  for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z'; ++i) {
    if (point.column > (UINT64_MAX - 26) / 26) return std::nullopt;
    point.column = point.column * 26 + static_cast<std::uint64_t>(ref[i] - 'A' + 1);
  }
  // A reference with no letters, such as "12", or no digits, such as "B", is refused; lowercase
  // letters end the letter run and then fail as non-digits.
  if (i == 0 || i == ref.size()) return std::nullopt;
  for (; i < ref.size(); ++i) {
    if (ref[i] < '0' || ref[i] > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(ref[i] - '0');
    if (point.row > (UINT64_MAX - digit) / 10) return std::nullopt;
    point.row = point.row * 10 + digit;
  }
  if (point.row == 0) return std::nullopt;
  return point;
}

std::optional<CellArea> parse_cell_area(std::string_view ref) {
  const std::size_t colon = ref.find(':');
  const auto a = parse_cell_point(ref.substr(0, colon));
  // Without a colon the area is a single cell. With one, the corners may come in any order, so
  // "C3:A1" covers columns 1 to 3 and rows 1 to 3.
  const auto b = colon == std::string_view::npos ? a : parse_cell_point(ref.substr(colon + 1));
  if (!a || !b) return std::nullopt;
  return CellArea{{std::min(a->column, b->column), std::min(a->row, b->row)},
                  {std::max(a->column, b->column), std::max(a->row, b->row)}};
}

// The areas that array formulas and data tables fill. Only the first cell of such an area holds
// the formula; Excel computes every cell of the area again, so an edit of any of them is lost.
Result<std::vector<CellArea>> computed_areas(std::string_view sheet_xml) {
  std::vector<CellArea> areas;
  XmlScanner scanner(sheet_xml);
  while (true) {
    auto event = scanner.next();
    if (!event) return std::move(event).error();
    if (event->kind == XmlEventKind::EndOfInput) return areas;
    if (!event->opens() || xml_local_name(event->name) != "f") continue;
    auto type = xml_attribute_value(*event, "t");
    if (!type) return std::move(type).error();
    // f elements of other types, without a ref, or with a ref that does not parse add no area.
    if (*type != "array" && *type != "dataTable") continue;
    auto ref = xml_attribute_value(*event, "ref");
    if (!ref) return std::move(ref).error();
    if (!ref->has_value()) continue;
    if (auto area = parse_cell_area(**ref)) areas.push_back(*area);
  }
}

struct MatchedCell {
  XmlRange range;
  XmlEvent start;
};

// The one cell element whose r attribute is `cell`, byte for byte.
Result<MatchedCell> find_cell(std::string_view sheet_xml, const std::string& cell) {
  auto ranges = find_elements(sheet_xml, "c");
  if (!ranges) return std::move(ranges).error();
  std::optional<MatchedCell> match;
  for (const XmlRange& range : *ranges) {
    XmlScanner scanner(range.of(sheet_xml));
    auto start = scanner.next();
    if (!start) return std::move(start).error();
    auto ref = find_raw_attribute(*start, "r");
    if (!ref) return std::move(ref).error();
    // The r attribute is compared raw, so a reference written differently does not match. A second
    // match refuses the edit as ambiguous_cell; no match refuses it as stale_issue.
    if (!ref->has_value() || **ref != cell) continue;
    if (match) return refused_error("ambiguous_cell", "工作表中出现多个 " + cell + " 单元格");
    match = MatchedCell{range, *start};
  }
  if (!match) return refused_error("stale_issue", "找不到 Excel 单元格 " + cell);
  return *match;
}

}  // namespace

Result<CellSpanEdit> cell_span_in_unit(const Issue& issue, std::string_view unit_text) {
  const StableLocation& at = issue.location;
  if (!at.cell) return input_error("ai_location_invalid", "Excel 问题缺少 cell");
  const std::string prefix = *at.cell + "=";
  // Offsets past the unit text, or in reverse order, are reported as a mismatch of the cell's
  // line.
  if (at.startUtf8 > at.endUtf8 || at.endUtf8 > unit_text.size()) return line_mismatch(*at.cell);
  const std::size_t start = at.startUtf8;
  // Searching from start − 1 keeps a start just after a newline on its own line, and start 0 skips
  // a search that would underflow. Example: in "A1=foo\nB2=Hello wrold", an issue on B2 at bytes
  // 16 to 21 finds the newline at 6, so the line begins at 7, the value at 10, and the span is 6
  // to 11 of the value.
  const std::size_t newline = start == 0 ? std::string_view::npos : unit_text.rfind('\n', start - 1);
  const std::size_t line = newline == std::string_view::npos ? 0 : newline + 1;
  // The issue must start after the "cell=" prefix of its own line; one that starts inside the
  // prefix or on another cell's line is refused.
  if (!unit_text.substr(line).starts_with(prefix) || start < line + prefix.size()) return line_mismatch(*at.cell);
  const std::size_t value_begin = line + prefix.size();
  return CellSpanEdit{*at.cell, start - value_begin, static_cast<std::size_t>(at.endUtf8) - value_begin, issue.original,
                      issue.suggestion};
}

Status ExcelCellEditor::load_shared_strings() {
  if (shared_) return ok_status();
  // A missing shared-string part, or one absent from the package, leaves an empty table, so later
  // index lookups find nothing; the table is loaded at most once per editor.
  const std::string* data = shared_strings_part_ ? find_package_entry(package_, *shared_strings_part_) : nullptr;
  if (data == nullptr) {
    shared_.emplace();
    return ok_status();
  }
  auto xml = package_part_view(package_, *shared_strings_part_);
  if (!xml) return std::move(xml).error();
  auto table = read_shared_strings(*xml);
  if (!table) return std::move(table).error();
  shared_ = std::move(*table);
  return ok_status();
}

Result<const std::vector<CellArea>*> ExcelCellEditor::computed_areas_of(const std::string& part,
                                                                       std::string_view sheet_xml) {
  auto kept = computed_.find(part);
  if (kept == computed_.end()) {
    auto areas = computed_areas(sheet_xml);
    if (!areas) return std::move(areas).error();
    kept = computed_.emplace(part, std::move(*areas)).first;
  }
  return &kept->second;
}

Result<std::string> ExcelCellEditor::apply(const std::string& part, std::string_view sheet_xml,
                                           const CellSpanEdit& edit) {
  auto match = find_cell(sheet_xml, edit.cell);
  if (!match) return std::move(match).error();
  const std::string_view element = match->range.of(sheet_xml);
  const auto formula_cell = [&] {
    return refused_error("formula_edit_requires_manual_confirmation",
                         "单元格 " + edit.cell + " 包含公式，为保护公式不允许自动替换；请手动确认。");
  };
  // A formula element anywhere in the cell, with or without a namespace prefix, refuses the edit.
  if (element.find("<f") != std::string_view::npos || element.find(":f") != std::string_view::npos) {
    return formula_cell();
  }
  auto areas = computed_areas_of(part, sheet_xml);
  if (!areas) return std::move(areas).error();
  if (const auto point = parse_cell_point(edit.cell)) {
    for (const CellArea& area : **areas) {
      if (area.contains(*point)) return formula_cell();
    }
  }

  auto content = read_cell(element);
  if (!content) return std::move(content).error();
  // The stored value and where the shown value begins in it: a shared string is shown trimmed,
  // and its white space is kept when the cell is rewritten.
  std::string raw = content->type == "inlineStr" ? content->inline_text : content->value;
  std::size_t lead = 0;
  // For a shared string, the index in the cell's value selects the table entry, and lead counts
  // the leading white-space bytes of that entry. An index that does not parse, or lies past the
  // table's end, leaves raw as the cell's value.
  if (content->type == "s") {
    TOVALEN_TRY(load_shared_strings());
    const auto index = parse_unsigned_decimal(utf8::trim(content->value));
    if (index && *index < shared_->size()) {
      raw = (*shared_)[*index];
      lead = static_cast<std::size_t>(utf8::trim(raw).data() - raw.data());
    }
  }
  const auto key = std::make_pair(part, edit.cell);
  // The lead found at a cell's first edit is reused for later edits of that cell. After the first
  // rewrite the cell is an inline string, which is read with lead 0 even though its text still
  // begins with the kept white space, while issue offsets still count from the trimmed, shown
  // value.
  if (const auto kept = leads_.find(key); kept != leads_.end()) lead = kept->second;

  const std::size_t begin = lead + edit.start;
  const std::size_t end = lead + edit.end;
  // The span must lie inside the text, match the original byte for byte, and start and end on
  // UTF-8 character boundaries; anything else marks the issue as stale.
  if (edit.start > edit.end || end > raw.size() || raw.compare(begin, end - begin, edit.original) != 0 ||
      !utf8::is_char_boundary(raw, begin) || !utf8::is_char_boundary(raw, end)) {
    return refused_error("stale_issue", "目标 Office XML 与问题原文已不一致");
  }
  // Stored only once the checks pass; emplace leaves an earlier entry for the cell untouched.
  leads_.emplace(key, lead);
  raw.replace(begin, end - begin, edit.suggestion);

  auto start_tag = inline_string_start_tag(match->start);
  if (!start_tag) return std::move(start_tag).error();
  const std::string_view name = match->start.name;
  const std::size_t colon = name.find(':');
  // The cell's namespace prefix, such as "x:" for "x:c", is reused for the new is and t elements.
  const std::string prefix = colon == std::string_view::npos ? std::string() : std::string(name.substr(0, colon + 1));

  std::string cell = std::move(*start_tag);
  cell += "<" + prefix + "is><" + prefix + "t xml:space=\"preserve\">";
  cell += escape_xml(raw);
  cell += "</" + prefix + "t></" + prefix + "is></" + std::string(name) + ">";

  std::string out(sheet_xml);
  out.replace(match->range.begin, match->range.end - match->range.begin, cell);
  return out;
}

}  // namespace tovalen

#include "review/office_issue_edits.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "inspect/powerpoint_snapshot.h"
#include "inspect/workbook_parts.h"
#include "lib/utf8.h"
#include "review/excel_cell_edit.h"
#include "review/office_text_rewrite.h"
#include "xml/form_check_box.h"
#include "xml/character_data.h"
#include "xml/xml_chars.h"

namespace tovalen {
namespace {

constexpr std::string_view kDocumentPart = "word/document.xml";

// Outermost paragraphs of the document text: a paragraph inside a text box belongs to the
// paragraph that holds it.
Result<std::vector<XmlRange>> outer_paragraphs(std::string_view xml) {
  auto all = find_elements(xml, "p");
  if (!all) return std::move(all).error();
  std::vector<XmlRange> outer;
  for (const XmlRange& range : *all) {
    if (outer.empty() || range.begin >= outer.back().end) outer.push_back(range);
  }
  return outer;
}

// True when the paragraph holds a legacy check box (its ☒ or ☐ is text), or its text nodes,
// unescaped (a node that cannot be is left out), joined and trimmed, are not empty: the
// paragraphs the Word snapshot numbers.
Result<bool> paragraph_counts(std::string_view paragraph) {
  auto boxes = find_form_check_boxes(paragraph);
  if (!boxes) return std::move(boxes).error();
  if (!boxes->empty()) return true;
  auto nodes = find_text_nodes(paragraph, RunJoin::Word);
  if (!nodes) return std::move(nodes).error();
  std::string text;
  for (const XmlRange& node : *nodes) {
    auto piece = content_text(node.of(paragraph));
    if (piece) text += *piece;
  }
  return utf8::has_non_white_space(text);
}

Status edit_word(Package& package, const std::vector<Issue>& edits, std::set<std::string>& rewritten) {
  auto document = package_part_text(package, kDocumentPart);
  if (!document) return std::move(document).error();
  std::string& xml = *document;
  auto paragraphs = outer_paragraphs(xml);
  if (!paragraphs) return std::move(paragraphs).error();

  // Unit n is the n-th counted paragraph of the document as inspected. Edits change only text
  // node contents, never the paragraph elements, so this numbering holds for every issue.
  std::vector<std::size_t> counted;
  for (std::size_t i = 0; i < paragraphs->size(); ++i) {
    auto counts = paragraph_counts((*paragraphs)[i].of(xml));
    if (!counts) return std::move(counts).error();
    if (*counts) counted.push_back(i);
  }

  for (const Issue& issue : edits) {
    const StableLocation& at = issue.location;
    auto n = parse_unit_index(at.unitId, "paragraph");
    if (!n) return std::move(n).error();
    if (*n > counted.size()) return refused_error("stale_issue", "找不到 " + at.unitId);
    const std::size_t index = counted[*n - 1];
    const XmlRange range = (*paragraphs)[index];
    auto rewritten =
        replace_in_word_runs(range.of(xml), at.startUtf8, at.endUtf8, issue.original, issue.suggestion, RunJoin::Word);
    if (!rewritten) return std::move(rewritten).error();
    xml.replace(range.begin, range.end - range.begin, *rewritten);
    // The paragraphs after this one move by the change in length.
    const std::size_t new_end = range.begin + rewritten->size();
    for (std::size_t k = index + 1; k < paragraphs->size(); ++k) {
      (*paragraphs)[k].begin = (*paragraphs)[k].begin - range.end + new_end;
      (*paragraphs)[k].end = (*paragraphs)[k].end - range.end + new_end;
    }
    (*paragraphs)[index].end = new_end;
  }
  package_set_entry(package, kDocumentPart, std::move(xml));
  rewritten.emplace(kDocumentPart);
  return ok_status();
}

Status edit_excel(Package& package, const ShadowDoc& snapshot, const std::vector<Issue>& edits,
                  std::set<std::string>& rewritten) {
  std::unordered_map<std::string_view, std::string_view> unit_texts;
  for (const Unit& unit : snapshot.units) unit_texts.emplace(unit.id, unit.text);
  // The parts the snapshot read: edits change no workbook or relationship part.
  HeldPackage held(package);
  auto workbook = read_workbook_parts(held);
  if (!workbook) return std::move(workbook).error();
  const std::vector<WorkbookSheet>* sheets = &workbook->sheets;
  ExcelCellEditor editor(package, workbook->shared_strings);
  for (const Issue& issue : edits) {
    auto k = parse_unit_index(issue.location.unitId, "sheet");
    if (!k) return std::move(k).error();
    if (!issue.location.cell) return input_error("ai_location_invalid", "Excel 问题缺少 cell");
    const auto unit = unit_texts.find(issue.location.unitId);
    if (unit == unit_texts.end()) return input_error("stale_issue", "问题引用的语义单元已不存在");
    auto span = cell_span_in_unit(issue, unit->second);
    if (!span) return std::move(span).error();

    if (*k > sheets->size()) return refused_error("stale_issue", "找不到 " + issue.location.unitId);
    const WorkbookSheet& sheet = (*sheets)[*k - 1];
    if (!sheet.part) return input_error("missing_ooxml_part", "缺少 OOXML 部件：" + sheet.reference);
    const std::string& part = *sheet.part;
    auto xml = package_part_text(package, part);
    if (!xml) return std::move(xml).error();
    auto edited = editor.apply(part, *xml, *span);
    if (!edited) return std::move(edited).error();
    package_set_entry(package, part, std::move(*edited));
    rewritten.insert(part);
  }
  return ok_status();
}

// Slide part names in the order the outline numbers them: by the number in the name, equal
// numbers in package order.
std::vector<std::string> ordered_slide_parts(const Package& package) {
  std::vector<std::pair<std::uint32_t, std::string>> slides;
  for (const PackageEntry& entry : package) {
    if (auto number = slide_part_number(entry.name)) slides.emplace_back(*number, entry.name);
  }
  std::stable_sort(slides.begin(), slides.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  for (auto& slide : slides) names.push_back(std::move(slide.second));
  return names;
}

Status edit_powerpoint(Package& package, const std::vector<Issue>& edits, std::set<std::string>& rewritten_parts) {
  const std::vector<std::string> slides = ordered_slide_parts(package);
  for (const Issue& issue : edits) {
    const StableLocation& at = issue.location;
    auto n = parse_unit_index(at.unitId, "slide");
    if (!n) return std::move(n).error();
    if (*n > slides.size()) return refused_error("stale_issue", "找不到目标幻灯片");
    const std::string& part = slides[*n - 1];
    auto xml = package_part_text(package, part);
    if (!xml) return std::move(xml).error();
    auto rewritten =
        replace_in_word_runs(*xml, at.startUtf8, at.endUtf8, issue.original, issue.suggestion, RunJoin::PowerPoint);
    if (!rewritten) return std::move(rewritten).error();
    package_set_entry(package, part, std::move(*rewritten));
    rewritten_parts.insert(part);
  }
  return ok_status();
}

// A rewritten part must be one every Office application and XML parser reads: a text node
// that held a reference such as &#1; is written back with that character itself.
Status check_rewritten_part(const std::string& part, std::string_view xml) {
  const auto invalid = [](const std::string& why) {
    return internal_error("generated_file_invalid", "生成的 Office 副本无法重新解析：" + why);
  };
  auto bad = non_xml_char_in_document(xml);
  if (!bad) return invalid("部件 " + part + " " + bad.error().message);
  if (*bad) return invalid("部件 " + part + " 含有 XML 不允许的字符 " + **bad);
  return ok_status();
}

}  // namespace

Result<std::uint64_t> parse_unit_index(std::string_view unit_id, std::string_view kind) {
  const auto invalid = [&] { return input_error("ai_location_invalid", "位置 ID 无效：" + std::string(unit_id)); };
  if (unit_id.size() <= kind.size() || !unit_id.starts_with(kind) || unit_id[kind.size()] != ':') return invalid();
  std::string_view digits = unit_id.substr(kind.size() + 1);
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return invalid();
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return invalid();
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return invalid();
    value = value * 10 + digit;
  }
  if (value == 0) return invalid();
  return value;
}

Status apply_issue_edits(Package& package, const ShadowDoc& snapshot, const std::vector<Issue>& edits) {
  std::set<std::string> rewritten;
  if (snapshot.format == "docx") {
    TOVALEN_TRY(edit_word(package, edits, rewritten));
  } else if (snapshot.format == "xlsx") {
    TOVALEN_TRY(edit_excel(package, snapshot, edits, rewritten));
  } else if (snapshot.format == "pptx-outline") {
    TOVALEN_TRY(edit_powerpoint(package, edits, rewritten));
  } else {
    return input_error("review_apply_format_unsupported", "审校修改暂不支持格式 " + snapshot.format);
  }
  for (const std::string& part : rewritten) TOVALEN_TRY(check_rewritten_part(part, *find_package_entry(package, part)));
  return ok_status();
}

}  // namespace tovalen

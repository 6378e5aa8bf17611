#include "pdf/pdf_snapshot.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "inspect/snapshot_budget.h"
#include "lib/utf8.h"
#include "pdf/child_pdf_reader.h"

namespace tovalen {
namespace {

// When the reader fails without saying why.
constexpr std::string_view kNoDescription = "无法识别的 PDF 结构";
// When the reader opens the file but finds no page in it (the page tree is missing or broken).
constexpr std::string_view kNoPages = "文件中没有可读取的页面";

std::string clean_page_text(const std::optional<std::string>& raw) {
  if (!raw) return {};
  // The reader's bytes are not trusted to be valid UTF-8 (broken font encodings).
  std::string text = utf8::decode_lossy(*raw);
  std::erase(text, '\0');
  return std::string(utf8::trim(text));
}

Result<BuiltUnits> units_of(PdfLoad loaded, MemoryBudget* budget) {
  if (!loaded.document) {
    // Parser messages may quote raw bytes of the file.
    std::string description = utf8::decode_lossy(loaded.error);
    if (description.empty()) description = kNoDescription;
    return input_error("bad_pdf", "PDF 解析失败：" + description);
  }

  const PdfDocument& document = *loaded.document;
  const std::size_t pages = document.page_count();
  if (pages == 0) return input_error("bad_pdf", "PDF 解析失败：" + std::string(kNoPages));
  BuiltUnits built;
  built.units.reserve(pages);
  std::uint64_t with_text = 0;
  for (std::size_t p = 1; p <= pages; ++p) {
    std::string text = clean_page_text(document.page_text(p));
    if (budget != nullptr) TOVALEN_TRY(budget->charge(text.size()));
    const std::string n = std::to_string(p);
    Unit unit = make_unit("page:" + n, "第 " + n + " 页", std::move(text));
    if (unit.text.empty()) {
      unit.note = std::string(kNoTextLayerNote);
    } else {
      ++with_text;
    }
    if (budget != nullptr) TOVALEN_TRY(charge_unit_record(*budget, unit));
    built.units.push_back(std::move(unit));
  }
  const std::uint64_t total = built.units.size();
  built.summary = json{{"pages", total}, {"pagesWithText", with_text}, {"needsOcr", total - with_text}};
  return built;
}

}  // namespace

Result<BuiltUnits> build_pdf_units(const PdfReader& reader, std::string_view bytes, MemoryBudget* budget) {
  return units_of(reader.load(bytes), budget);
}

Result<BuiltUnits> build_pdf_snapshot(const BuildInput& input) {
  auto program = installed_pdf_reader();
  if (!program) return std::move(program).error();
  // The parser runs in a program of its own with limits that grow with the file; this process
  // only reads its answer.
  const ChildPdfReader child(std::move(*program), pdf_parse_limits(input.bytes.size()));
  Result<PdfLoad> loaded = input.sealed != nullptr ? child.parse(*input.sealed) : child.parse(input.bytes);
  if (!loaded) return std::move(loaded).error();
  return units_of(std::move(loaded).value(), &input.budget);
}

}  // namespace tovalen

#include "inspect/powerpoint_snapshot.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "inspect/snapshot_budget.h"
#include "lib/utf8.h"
#include "package/office_package.h"
#include "xml/xml_name.h"
#include "xml/xml_scanner.h"
#include "xml/xml_unescape.h"

namespace tovalen {
namespace {

constexpr std::string_view kSlidePrefix = "ppt/slides/slide";
constexpr std::string_view kSlideSuffix = ".xml";

}  // namespace

std::optional<std::uint32_t> slide_part_number(std::string_view entry_name) {
  if (!entry_name.starts_with(kSlidePrefix) || !entry_name.ends_with(kSlideSuffix)) return std::nullopt;
  if (entry_name.size() < kSlidePrefix.size() + kSlideSuffix.size()) return std::nullopt;
  std::string_view digits =
      entry_name.substr(kSlidePrefix.size(), entry_name.size() - kSlidePrefix.size() - kSlideSuffix.size());
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

Result<std::string> slide_outline_text(std::string_view slide_xml, MemoryBudget* budget) {
  XmlScanner scanner(slide_xml);
  std::string text, piece;
  bool in_t = false;
  while (true) {
    auto event = scanner.next();
    if (!event) return std::move(event).error();
    switch (event->kind) {
      case XmlEventKind::StartTag:
        if (xml_local_name(event->name) == "t") in_t = true;
        break;
      case XmlEventKind::EndTag:
        if (xml_local_name(event->name) == "t") in_t = false;
        break;
      case XmlEventKind::Text: {
        if (!in_t) break;
        piece.clear();
        TOVALEN_TRY(append_unescaped(piece, event->content));
        const std::string_view trimmed = utf8::trim(piece);
        if (trimmed.empty()) break;
        if (budget != nullptr) TOVALEN_TRY(budget->charge(trimmed.size() + 1));
        if (!text.empty()) text.push_back(' ');
        text.append(trimmed);
        break;
      }
      case XmlEventKind::EndOfInput:
        return text;
      default:
        break;
    }
  }
}

Result<BuiltUnits> build_powerpoint_snapshot(const BuildInput& input) {
  auto package = read_package_bytes(input.bytes);
  if (!package) return std::move(package).error();

  std::vector<std::pair<std::uint32_t, const std::string*>> slides;
  for (const PackageEntry& entry : *package) {
    if (auto number = slide_part_number(entry.name)) slides.emplace_back(*number, &entry.name);
  }
  // Stable: slide1.xml and slide01.xml share a number and keep their package order.
  std::stable_sort(slides.begin(), slides.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  BuiltUnits built;
  built.units.reserve(slides.size());
  for (std::size_t i = 0; i < slides.size(); ++i) {
    auto xml = package_part_view(*package, *slides[i].second);
    if (!xml) return std::move(xml).error();
    auto text = slide_outline_text(*xml, &input.budget);
    if (!text) return std::move(text).error();
    const std::string k = std::to_string(i + 1);
    Unit unit = make_unit("slide:" + k, "幻灯片 " + k, std::move(*text));
    TOVALEN_TRY(charge_unit_record(input.budget, unit));
    built.units.push_back(std::move(unit));
  }
  built.summary = json{{"slides", built.units.size()}};
  return built;
}

}  // namespace tovalen

/*
 * Turns a PowerPoint package into one unit per slide part. Part names are matched and numbered,
 * then the parts are sorted by that number. Each part is inflated in turn, reduced to its joined
 * text runs, released and wrapped as a unit. Texts and unit records are charged to the build's
 * memory budget, and the first error from the package, the XML scanner or the budget ends the
 * build with no units.
 */
#include "inspect/powerpoint_snapshot.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "inspect/snapshot_budget.h"
#include "lib/utf8.h"
#include "package/inflating_package.h"
#include "xml/alternate_content.h"
#include "xml/character_data.h"
#include "xml/xml_name.h"
#include "xml/xml_scanner.h"

namespace tovalen {
namespace {

constexpr std::string_view kSlidePrefix = "ppt/slides/slide";
constexpr std::string_view kSlideSuffix = ".xml";

}  // namespace

std::optional<std::uint32_t> slide_part_number(std::string_view entry_name) {
  if (!entry_name.starts_with(kSlidePrefix) || !entry_name.ends_with(kSlideSuffix)) return std::nullopt;
  // Keeps the length given to substr below from underflowing.
  if (entry_name.size() < kSlidePrefix.size() + kSlideSuffix.size()) return std::nullopt;
  std::string_view digits =
      entry_name.substr(kSlidePrefix.size(), entry_name.size() - kSlidePrefix.size() - kSlideSuffix.size());
  // Only one "+" is dropped, so "++1" fails on its second "+" and a bare "+" leaves no digits.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  // value is at most UINT32_MAX before each step, so value*10+9 fits the 64-bit accumulator.
  // "4294967296" fails at its last digit.
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

Result<std::string> slide_outline_text(std::string_view slide_xml, MemoryBudget* budget) {
  FirstBranchEvents events(slide_xml);
  std::string text, piece;
  bool in_t = false;
  while (true) {
    auto event = events.next();
    if (!event) return std::move(event).error();
    const std::string_view local = events.local_name();
    switch (event->kind) {
      case XmlEventKind::StartTag:
        // Each start tag t begins a new piece. An empty-element <t/> arrives as an EmptyTag event
        // and adds nothing.
        if (local == "t") {
          in_t = true;
          piece.clear();
        }
        break;
      case XmlEventKind::EndTag: {
        if (local != "t" || !in_t) break;
        in_t = false;
        // One piece per text element, as the rewrite of a slide sees its text nodes.
        const std::string_view trimmed = utf8::trim(piece);
        if (trimmed.empty()) break;
        // The +1 pays for a joining space and is charged for every piece, the first included.
        if (budget != nullptr) TOVALEN_TRY(budget->charge(trimmed.size() + 1));
        if (!text.empty()) text.push_back(' ');
        text.append(trimmed);
        break;
      }
      case XmlEventKind::Text:
      case XmlEventKind::Cdata:
        // Character data outside a t element, such as loose text or notes, is dropped.
        if (in_t) TOVALEN_TRY(append_character_data(piece, *event));
        break;
      case XmlEventKind::EndOfInput:
        return text;
      default:
        break;
    }
  }
}

Result<BuiltUnits> build_powerpoint_snapshot(const BuildInput& input) {
  auto package = InflatingPackage::open(input.bytes);
  if (!package) return std::move(package).error();
  InflatingPackage& parts = **package;

  // Only the slides are inflated, one at a time, each dropped once its text is taken.
  std::vector<std::pair<std::uint32_t, std::size_t>> slides;
  // Each slide is kept as its part number and entry index, so that it can be inflated later by
  // index.
  for (std::size_t i = 0; i < parts.entry_count(); ++i) {
    if (auto number = slide_part_number(parts.entry_name(i))) slides.emplace_back(*number, i);
  }
  // Stable: slide1.xml and slide01.xml share a number and keep their package order.
  std::stable_sort(slides.begin(), slides.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  BuiltUnits built;
  built.units.reserve(slides.size());
  for (std::size_t i = 0; i < slides.size(); ++i) {
    auto xml = entry_text(parts, slides[i].second);
    if (!xml) return std::move(xml).error();
    auto text = slide_outline_text(*xml, &input.budget);
    if (!text) return std::move(text).error();
    parts.release(slides[i].second);
    // The unit number is the slide's position after sorting, not its part number: parts 1, 2 and
    // 10 become slide:1, slide:2 and slide:3.
    const std::string k = std::to_string(i + 1);
    Unit unit = make_unit("slide:" + k, "幻灯片 " + k, std::move(*text));
    // The finished unit record is charged as well, so the budget covers the unit around the text
    // too.
    TOVALEN_TRY(charge_unit_record(input.budget, unit));
    built.units.push_back(std::move(unit));
  }
  built.summary = json{{"slides", built.units.size()}};
  return built;
}

}  // namespace tovalen

// Passes over the whole text of one XML part (valid UTF-8) that the Office snapshots share.
// Each walks the part once with XmlScanner, matches elements by local name, reads one branch
// of alternate content (alternate_content.h), skips comments, declarations, processing
// instructions and the document type, and stops at the first error (bad_xml) without returning
// anything it collected.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/memory_budget.h"
#include "lib/result.h"

namespace tovalen {

enum class EmptyTargets : std::uint8_t {
  Drop,  // a target whose trimmed text is empty, or an empty-element target, yields nothing
  Keep,  // every outermost target yields one entry, empty or not (shared-string tables)
};

// Start and empty-element tags counted by local name, gathered by a walk that is made anyway
// (one pass over a large part instead of one per name).
class ElementTally {
 public:
  explicit ElementTally(std::vector<std::string_view> names)
      : names_(std::move(names)), counts_(names_.size(), 0) {}
  void see(std::string_view local_name) {
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (names_[i] == local_name) ++counts_[i];
    }
  }
  std::uint64_t count(std::string_view name) const {
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (names_[i] == name) return counts_[i];
    }
    return 0;
  }

 private:
  std::vector<std::string_view> names_;
  std::vector<std::uint64_t> counts_;
};

// The text of each outermost element named `target`: the character data of the "t" elements
// inside it (character_data.h: references decoded, CDATA taken as it stands, line ends
// normalized), joined with nothing between them, then trimmed of Unicode white space.
// Other character data (w:delText, w:instrText, text between tags) and the t elements of a
// ruby's reading (w:rt, the small text set over its base text) contribute nothing; a legacy
// form check box (w:ffData/w:checkBox, form_check_box.h) adds "☒" or "☐" where it stands; a target
// nested in another adds its text to the outer one.
// With `tally`, the start and empty-element tags it names are counted on the way (nested
// ones included, as count_xml_elements does). With `budget`, every text kept is charged to it
// (MemoryBudget::charge_text) and the walk stops with the budget's error once it is spent.
Result<std::vector<std::string>> collect_element_texts(std::string_view xml, std::string_view target,
                                                       EmptyTargets empties = EmptyTargets::Drop,
                                                       ElementTally* tally = nullptr, MemoryBudget* budget = nullptr);

// Start and empty-element tags named `name`, nested ones included, in the branches of
// alternate content that are read (a table in a text box counts once, not once per branch).
Result<std::uint64_t> count_xml_elements(std::string_view xml, std::string_view name);

}  // namespace tovalen

// Passes over the whole text of one XML part (valid UTF-8) that the Office snapshots share.
// Each walks the part once with XmlScanner, matches elements by local name, skips CDATA,
// comments, declarations, processing instructions and the document type, and stops at the
// first error (bad_xml) without returning anything it collected.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace tovalen {

enum class EmptyTargets : std::uint8_t {
  Drop,  // a target whose trimmed text is empty, or an empty-element target, yields nothing
  Keep,  // every outermost target yields one entry, empty or not (shared-string tables)
};

// The text of each outermost element named `target`: the decoded character data of the "t"
// elements inside it, joined with nothing between them, then trimmed of Unicode white space.
// Other character data (w:delText, w:instrText, text between tags) contributes nothing; a
// target nested in another adds its text to the outer one.
Result<std::vector<std::string>> collect_element_texts(std::string_view xml, std::string_view target,
                                                       EmptyTargets empties = EmptyTargets::Drop);

// Start and empty-element tags named `name`, nested ones included.
Result<std::uint64_t> count_xml_elements(std::string_view xml, std::string_view name);

}  // namespace tovalen

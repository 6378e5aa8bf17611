/*
 * Implements the two passes over the events of FirstBranchEvents, using its local name for each
 * event. collect_element_texts counts open targets and open ruby readings and keeps an in-t flag.
 * It appends character data to one buffer while inside a t and emits the trimmed buffer when the
 * outermost target closes. count_xml_elements only counts opening tags by local name.
 */
#include "xml/xml_text_passes.h"

#include "lib/utf8.h"
#include "xml/alternate_content.h"
#include "xml/character_data.h"
#include "xml/form_check_box.h"
#include "xml/xml_name.h"
#include "xml/xml_scanner.h"

namespace tovalen {

Result<std::vector<std::string>> collect_element_texts(std::string_view xml, std::string_view target,
                                                       EmptyTargets empties, ElementTally* tally,
                                                       MemoryBudget* budget) {
  FirstBranchEvents events(xml);
  std::vector<std::string> result;
  // Every text kept goes through here, so the budget is charged before the copy is stored; a spent
  // budget ends the walk with its error.
  const auto keep = [&](std::string_view text) -> Status {
    if (budget != nullptr) TOVALEN_TRY(budget->charge_text(text));
    result.emplace_back(text);
    return ok_status();
  };
  std::string buffer;
  std::size_t depth = 0;    // open target elements
  std::size_t reading = 0;  // open rt elements (a ruby's reading) inside a target
  bool in_t = false;
  FormCheckBox check_box;
  while (true) {
    auto event = events.next();
    if (!event) return std::move(event).error();
    const std::string_view local = events.local_name();
    // The check box sees every tag inside a target but none inside a reading, and any character it
    // returns lands in the buffer where that tag stands.
    if (depth > 0 && reading == 0 && event->is_tag()) {
      auto shown = check_box.see(*event, local);
      if (!shown) return std::move(shown).error();
      if (*shown) buffer += **shown;
    }
    switch (event->kind) {
      case XmlEventKind::StartTag: {
        if (tally != nullptr) tally->see(local);
        if (local == target) {
          ++depth;
        } else if (depth > 0 && local == "rt") {
          ++reading;
        } else if (depth > 0 && reading == 0 && local == "t") {
          in_t = true;
        }
        break;
      }
      case XmlEventKind::EndTag: {
        if (local == target && depth > 0) {
          // Only the outermost target's end emits an entry, so a nested target's text stays in the
          // outer buffer.
          if (--depth == 0) {
            const std::string_view text = utf8::trim(buffer);
            if (!text.empty() || empties == EmptyTargets::Keep) TOVALEN_TRY(keep(text));
            buffer.clear();
            reading = 0;
          }
        } else if (local == "rt" && reading > 0) {
          --reading;
        } else if (local == "t") {
          in_t = false;
        }
        break;
      }
      case XmlEventKind::EmptyTag: {
        if (tally != nullptr) tally->see(local);
        // An empty-element target outside any open target yields an empty entry under Keep only;
        // with Drop it adds nothing.
        if (empties == EmptyTargets::Keep && depth == 0 && local == target) TOVALEN_TRY(keep({}));
        break;
      }
      case XmlEventKind::Text:
      case XmlEventKind::Cdata:
        if (in_t) TOVALEN_TRY(append_character_data(buffer, *event));
        break;
      case XmlEventKind::EndOfInput:
        return result;
      default:
        break;
    }
  }
}

Result<std::uint64_t> count_xml_elements(std::string_view xml, std::string_view name) {
  FirstBranchEvents events(xml);
  std::uint64_t count = 0;
  while (true) {
    auto event = events.next();
    if (!event) return std::move(event).error();
    if (event->kind == XmlEventKind::EndOfInput) return count;
    const std::string_view local = events.local_name();
    if (event->opens() && local == name) ++count;
  }
}

}  // namespace tovalen

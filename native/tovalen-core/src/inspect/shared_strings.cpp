#include "inspect/shared_strings.h"

#include <functional>

#include "xml/alternate_content.h"
#include "xml/character_data.h"
#include "xml/xml_name.h"
#include "xml/xml_scanner.h"

namespace tovalen {

namespace {

// About the number of si elements, from a quick count of "si>" (the end of "<si>", "</si>",
// "<si/>"): room for the table made once rather than grown step by step, moving every entry
// each time, for a million strings.
std::size_t likely_entries(std::string_view xml) {
  std::size_t marks = 0;
  for (std::size_t at = xml.find("si>"); at != std::string_view::npos; at = xml.find("si>", at + 3)) ++marks;
  return marks / 2 + 1;
}

// Calls `keep` with each entry's text in order: a view into `xml` itself (`in_xml`) when the
// entry's character data is one run of plain text there (no reference, no carriage return: the
// text is its bytes as they stand), else a view of a buffer that holds only until the next call.
using KeepEntry = std::function<Status(std::string_view text, bool in_xml)>;
Status walk_shared_strings(std::string_view xml, const KeepEntry& keep) {
  FirstBranchEvents events(xml);
  std::string buffer;
  std::string_view run;     // the entry's one run of plain text, while it has no other
  std::size_t runs = 0;     // runs of character data in the entry
  std::size_t depth = 0;     // open si elements
  std::size_t phonetic = 0;  // open rPh elements inside an si
  bool in_t = false;
  while (true) {
    auto event = events.next();
    if (!event) return std::move(event).error();
    const std::string_view local = events.local_name();
    switch (event->kind) {
      case XmlEventKind::StartTag:
        if (local == "si") {
          ++depth;
        } else if (depth > 0 && local == "rPh") {
          ++phonetic;
        } else if (depth > 0 && phonetic == 0 && local == "t") {
          in_t = true;
        }
        break;
      case XmlEventKind::EndTag:
        if (local == "si" && depth > 0) {
          if (--depth == 0) {
            const bool in_xml = runs == 1 && !run.empty();
            TOVALEN_TRY(keep(in_xml ? run : std::string_view(buffer), in_xml));
            buffer.clear();
            run = {};
            runs = 0;
            phonetic = 0;
          }
        } else if (local == "rPh" && phonetic > 0) {
          --phonetic;
        } else if (local == "t") {
          in_t = false;
        }
        break;
      case XmlEventKind::EmptyTag:
        if (depth == 0 && local == "si") TOVALEN_TRY(keep({}, false));
        break;
      case XmlEventKind::Text:
      case XmlEventKind::Cdata:
        if (in_t) {
          ++runs;
          const std::string_view content = event->content;
          const bool plain = content.find('\r') == std::string_view::npos &&
                             (event->kind == XmlEventKind::Cdata || content.find('&') == std::string_view::npos);
          run = plain ? content : std::string_view();
          TOVALEN_TRY(append_character_data(buffer, *event));
        }
        break;
      case XmlEventKind::EndOfInput:
        return ok_status();
      default:
        break;
    }
  }
}

}  // namespace

Result<std::vector<std::string>> read_shared_strings(std::string_view xml, MemoryBudget* budget) {
  std::vector<std::string> table;
  table.reserve(likely_entries(xml));
  TOVALEN_TRY(walk_shared_strings(xml, [&](std::string_view text, bool) -> Status {
    if (budget != nullptr) TOVALEN_TRY(budget->charge_text(text));
    table.emplace_back(text);
    return ok_status();
  }));
  return table;
}

Result<SharedStringViews> read_shared_string_views(std::string_view xml, MemoryBudget* budget) {
  SharedStringViews table;
  table.texts.reserve(likely_entries(xml));
  TOVALEN_TRY(walk_shared_strings(xml, [&](std::string_view text, bool in_xml) -> Status {
    if (budget != nullptr) TOVALEN_TRY(budget->charge_text(text));
    table.texts.push_back(in_xml || text.empty() ? text : std::string_view(table.decoded.emplace_back(text)));
    return ok_status();
  }));
  return table;
}

}  // namespace tovalen

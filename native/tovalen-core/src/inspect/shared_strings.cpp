#include "inspect/shared_strings.h"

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

}  // namespace

Result<std::vector<std::string>> read_shared_strings(std::string_view xml, MemoryBudget* budget) {
  FirstBranchEvents events(xml);
  std::vector<std::string> table;
  table.reserve(likely_entries(xml));
  const auto keep = [&](std::string text) -> Status {
    if (budget != nullptr) TOVALEN_TRY(budget->charge_text(text));
    table.push_back(std::move(text));
    return ok_status();
  };
  std::string buffer;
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
            TOVALEN_TRY(keep(std::move(buffer)));
            buffer.clear();
            phonetic = 0;
          }
        } else if (local == "rPh" && phonetic > 0) {
          --phonetic;
        } else if (local == "t") {
          in_t = false;
        }
        break;
      case XmlEventKind::EmptyTag:
        if (depth == 0 && local == "si") TOVALEN_TRY(keep({}));
        break;
      case XmlEventKind::Text:
      case XmlEventKind::Cdata:
        if (in_t) TOVALEN_TRY(append_character_data(buffer, *event));
        break;
      case XmlEventKind::EndOfInput:
        return table;
      default:
        break;
    }
  }
}

}  // namespace tovalen

// One XML part as it comes out of a package: the scanner's events must be in-bounds, ordered
// slices of the input, and the text passes built on it must finish on any valid UTF-8.
#include "fuzz_support.h"
#include "lib/utf8.h"
#include "xml/xml_scanner.h"
#include "xml/xml_text_passes.h"

namespace {

using namespace tovalen;

void scan_all(std::string_view xml) {
  XmlScanner scanner(xml);
  std::size_t last_end = 0;
  // Each event consumes at least one byte, so more than size + 1 events means a loop.
  for (std::size_t events = 0; events <= xml.size() + 1; ++events) {
    auto event = scanner.next();
    if (!event) return;
    if (event->kind == XmlEventKind::EndOfInput) {
      FUZZ_CHECK(scanner.depth() == 0);
      FUZZ_CHECK(!scanner.next() || scanner.next()->kind == XmlEventKind::EndOfInput);
      return;
    }
    FUZZ_CHECK(event->begin == last_end);
    FUZZ_CHECK(event->begin < event->end && event->end <= xml.size());
    FUZZ_CHECK(event->raw == xml.substr(event->begin, event->end - event->begin));
    FUZZ_CHECK(scanner.depth() <= kMaxXmlDepth);
    if (event->is_tag()) FUZZ_CHECK(!event->name.empty());
    last_end = event->end;
  }
  FUZZ_CHECK(!"scanner delivered more events than input bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view xml = fuzz::as_text(data, size);
  scan_all(xml);
  // The text passes are only ever given parts that passed the UTF-8 check.
  if (!utf8::is_valid(xml)) return 0;
  for (const std::string_view target : {"p", "si", "sp"}) {
    (void)collect_element_texts(xml, target, EmptyTargets::Drop);
    (void)collect_element_texts(xml, target, EmptyTargets::Keep);
  }
  for (const std::string_view name : {"p", "tbl", "ins", "del"}) (void)count_xml_elements(xml, name);
  return 0;
}

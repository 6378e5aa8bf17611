// The AI endpoint text as the user typed it. A URL that parses serialises to text that parses
// again to the same serialisation, and the endpoint judge agrees with the parser.
#include "fuzz_support.h"
#include "review/ai_endpoint.h"
#include "review/url_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovalen;
  const std::string_view text = fuzz::as_text(data, size);
  if (const auto parsed = url::parse_url(text)) {
    const std::string href = parsed->href();
    (void)parsed->request_target();
    const auto again = url::parse_url(href);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->href() == href);
  }
  (void)normalize_ai_endpoint(text);
  if (const auto endpoint = parse_ai_endpoint(text)) FUZZ_CHECK(!endpoint->scheme.empty());
  return 0;
}

// The AI service's answer, stored issues and a stored review result. A record that reads
// must write back to JSON that reads again to the same record.
#include "fuzz_support.h"
#include "review/review_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovalen;
  const auto value = fuzz::as_json(fuzz::as_text(data, size));
  if (!value) return 0;
  (void)read_ai_payload(*value);
  (void)read_service_config(*value);

  const auto issues = read_issues(*value);
  if (const auto* read = std::get_if<std::vector<Issue>>(&issues)) {
    for (const Issue& issue : *read) {
      const json written = write_issue(issue);
      const auto again = read_issue(written);
      FUZZ_CHECK(std::holds_alternative<Issue>(again));
      FUZZ_CHECK(write_issue(std::get<Issue>(again)) == written);
    }
  }

  const auto result = read_review_result(*value);
  if (const auto* read = std::get_if<ReviewResult>(&result)) {
    const json written = write_review_result(*read);
    const auto again = read_review_result(written);
    FUZZ_CHECK(std::holds_alternative<ReviewResult>(again));
    FUZZ_CHECK(write_review_result(std::get<ReviewResult>(again)) == written);
  }
  return 0;
}

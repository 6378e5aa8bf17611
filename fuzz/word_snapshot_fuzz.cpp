// A .docx file's bytes through the Word builder, package reader included.
#include "fuzz_support.h"
#include "inspect/snapshot_budget.h"
#include "inspect/word_snapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovalen;
  static const std::string path = "fuzz-input.docx";
  static const FormatSpec& row = *format_for_extension("docx");
  // Made anew each run from the input length, so no run spends another's budget.
  MemoryBudget budget = snapshot_budget(size);
  const BuildInput input{path, fuzz::as_text(data, size), row, budget};
  auto built = build_word_snapshot(input);
  if (!built) return 0;
  // Only a built snapshot is checked: each of its units must carry a non-empty id.
  for (const Unit& unit : built->units) FUZZ_CHECK(!unit.id.empty());
  return 0;
}

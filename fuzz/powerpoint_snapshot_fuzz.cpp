// A .pptx file's bytes through the Powerpoint builder, package reader included.
#include "fuzz_support.h"
#include "inspect/snapshot_budget.h"
#include "inspect/powerpoint_snapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovalen;
  static const std::string path = "fuzz-input.pptx";
  // Looked up once and dereferenced unchecked, so the format table must hold a pptx row.
  static const FormatSpec& row = *format_for_extension("pptx");
  MemoryBudget budget = snapshot_budget(size);
  const BuildInput input{path, fuzz::as_text(data, size), row, budget};
  auto built = build_powerpoint_snapshot(input);
  // Failing is acceptable for any bytes; only a built snapshot is checked, every unit needing an
  // id.
  if (!built) return 0;
  for (const Unit& unit : built->units) FUZZ_CHECK(!unit.id.empty());
  return 0;
}

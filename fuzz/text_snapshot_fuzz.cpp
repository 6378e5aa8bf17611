// A text or HTML file's bytes: the builder never fails under the file's own budget, every piece
// holds at most 4000 characters, and a budget of exactly what the snapshot used is enough while
// one byte less is refused (the measuring pass never refuses what the building pass would keep).
#include "fuzz_support.h"
#include "inspect/snapshot_budget.h"
#include "inspect/text_snapshot.h"
#include "lib/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovalen;
  const std::string_view bytes = fuzz::as_text(data, size);
  static const std::string path = "fuzz-input.txt";
  for (const std::string_view ext : {"txt", "html"}) {
    const FormatSpec& row = *format_for_extension(ext);
    MemoryBudget own = snapshot_budget(size);
    auto built = build_text_snapshot(BuildInput{path, bytes, row, own});
    FUZZ_CHECK(built.ok());
    FUZZ_CHECK(!built->units.empty());
    for (const Unit& unit : built->units) {
      FUZZ_CHECK(utf8::is_valid(unit.text) && utf8::count_scalars(unit.text) <= kMaxBlockChars);
      FUZZ_CHECK(!unit.text.empty() || built->units.size() == 1);
    }
    MemoryBudget exact(own.used(), input_error("spent", "spent"));
    FUZZ_CHECK(build_text_snapshot(BuildInput{path, bytes, row, exact}).ok());
    MemoryBudget short_by_one(own.used() - 1, input_error("spent", "spent"));
    FUZZ_CHECK(!build_text_snapshot(BuildInput{path, bytes, row, short_by_one}).ok());
  }
  return 0;
}

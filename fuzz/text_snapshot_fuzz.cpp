// A text or HTML file's bytes: the builder never fails, and the blocks of valid UTF-8 text
// put back together are the text.
#include "fuzz_support.h"
#include "inspect/snapshot_budget.h"
#include "inspect/text_snapshot.h"
#include "lib/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovalen;
  const std::string_view bytes = fuzz::as_text(data, size);
  static const std::string path = "fuzz-input.txt";
  for (const std::string_view ext : {"txt", "html"}) {
    MemoryBudget budget = snapshot_budget(size);
    const BuildInput input{path, bytes, *format_for_extension(ext), budget};
    FUZZ_CHECK(build_text_snapshot(input).ok());
  }
  if (!utf8::is_valid(bytes)) return 0;
  std::vector<std::string> blocks;
  MemoryBudget budget = snapshot_budget(size);
  FUZZ_CHECK(split_text_blocks(blocks, bytes, budget).ok());
  std::string joined;
  for (const std::string& block : blocks) {
    FUZZ_CHECK(!block.empty() && utf8::count_scalars(block) <= kMaxBlockChars);
    joined += block;
  }
  FUZZ_CHECK(joined == bytes);
  return 0;
}

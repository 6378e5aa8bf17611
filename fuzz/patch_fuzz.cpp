// A patch file: any JSON value gives a patch or bad_json.
#include "fuzz_support.h"
#include "track/patch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovalen;
  const auto value = fuzz::as_json(fuzz::as_text(data, size));
  if (!value) return 0;
  (void)read_patch(*value);
  return 0;
}

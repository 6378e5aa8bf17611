// Archive entry names: a name judged Inside only ever yields plain components, which its path
// key joins; the key and the lexical clean-up are stable when applied twice.
#include "archive/entry_path.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovalen;
  const std::string_view name = fuzz::as_text(data, size);
  const EntryPath split = split_entry_name(name);
  if (split.verdict == EntryPathVerdict::Inside) {
    FUZZ_CHECK(!split.components.empty());
    for (const std::string& c : split.components) {
      FUZZ_CHECK(!c.empty() && c != "." && c != "..");
      FUZZ_CHECK(c.find('/') == std::string::npos && c.find('\\') == std::string::npos);
    }
  } else {
    FUZZ_CHECK(split.components.empty());
  }
  const std::string key = entry_path_key(name);
  FUZZ_CHECK(entry_path_key(key) == key);
  if (split.verdict == EntryPathVerdict::Inside) {
    std::string joined;
    for (const std::string& c : split.components) joined += (joined.empty() ? "" : "/") + c;
    FUZZ_CHECK(key == joined);
  }
  (void)names_directory(name);
  const std::string once = normalize_path_lexically(name);
  FUZZ_CHECK(!once.empty());
  FUZZ_CHECK(normalize_path_lexically(once) == once);
  return 0;
}
